#pragma once
// Showing a window without taking the keyboard from the window that has it
// (window_focus.cpp).

#include "framework/gtk/gtk_app.hpp"

namespace mf::fw::gtk {

// Shows `window` unfocused; a display server that focuses it anyway right
// after it shows gets the focus handed back to the window that had it.
void show_without_focus(GtkApp& app, GtkApp::Window& window);

}  // namespace mf::fw::gtk
