#pragma once
// Keeps a page from closing its own window (page_close.cpp).

#include <webkit2/webkit2.h>

namespace mf::fw::gtk {

// Makes window.close() a no-op in every page the content manager loads.
void keep_page_from_closing(WebKitUserContentManager* ucm);

}  // namespace mf::fw::gtk
