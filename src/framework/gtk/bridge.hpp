#pragma once
// The bridge between a window's page and the native side (bridge.cpp), and
// the way out of the application for the links a page opens.

#include <string_view>

#include <webkit2/webkit2.h>

#include "framework/gtk/gtk_app.hpp"

namespace mf::fw::gtk {

// Tells the page its label and the user's languages, and routes its calls
// through `app`. Called once per window, as it is built.
void attach_bridge(GtkApp& app, GtkApp::Window& window, WebKitUserContentManager* ucm);

// Opens a link outside the application: through the application's link
// opener when it has one, else web and mail addresses in the desktop's
// default handler; anything else stays unopened.
void open_external(GtkApp& app, std::string_view uri);

}  // namespace mf::fw::gtk
