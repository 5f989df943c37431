#pragma once
// The standard window shortcuts, Ctrl+Q and Ctrl+W (window_keys.cpp).

#include <gtk/gtk.h>

#include "framework/gtk/gtk_app.hpp"

namespace mf::fw::gtk {

// Lets `window` take its shortcuts before its page sees the keys.
void attach_window_keys(GtkApp& app, GtkWindow* window);

}  // namespace mf::fw::gtk
