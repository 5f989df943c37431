#pragma once
// How the web pages are drawn: what WebKit's processes read from the
// environment before they start, and what each view's settings turn on.

#include <webkit2/webkit2.h>

namespace mf::fw::gtk {

// Before the first web view: the page processes inherit the environment.
void choose_page_rendering();

// For every view, before its page loads.
void choose_page_features(WebKitSettings* settings);

}  // namespace mf::fw::gtk
