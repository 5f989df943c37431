#pragma once
// SIGTERM, SIGINT and SIGHUP close the application the way closing its main
// window does (stop_signals.cpp).

#include "framework/gtk/gtk_app.hpp"

namespace mf::fw::gtk {

// Handles the three signals on the main loop, from now on.
void close_on_stop_signals(GtkApp& app);

}  // namespace mf::fw::gtk
