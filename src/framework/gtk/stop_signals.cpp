// SIGTERM (logout, shutdown, a service manager), SIGINT (Ctrl+C in a terminal)
// and SIGHUP (the terminal gone) close the application the way closing its
// main window does: its close path runs, with whatever its page writes first
// within its grace, and the event loop ends once the last window has gone, so
// the process exits with the loop's exit code.

#include "framework/gtk/stop_signals.hpp"

#include <csignal>
#include <vector>

#include <glib-unix.h>

#include "framework/gtk/guarded.hpp"

namespace mf::fw::gtk {

namespace {

gboolean close_on_stop(GtkApp* app) {
    if (GtkApp::Window* main = app->find(app->config().main_window.label)) {
        // Like its close button; a second signal while it finishes changes nothing.
        gtk_window_close(main->window);
        return G_SOURCE_CONTINUE;
    }
    // The main window has gone already: the rest close like theirs.
    const std::vector<GtkApp::Window*> rest = app->windows();
    if (rest.empty()) {
        // No window yet (or none left): nothing to finish.
        if (gtk_main_level() > 0) gtk_main_quit();
        return G_SOURCE_CONTINUE;
    }
    for (GtkApp::Window* window : rest) gtk_window_close(window->window);
    return G_SOURCE_CONTINUE;
}

gboolean on_stop_signal(gpointer app) {
    return guarded("closing on a stop signal", [&] { return close_on_stop(static_cast<GtkApp*>(app)); });
}

}  // namespace

void close_on_stop_signals(GtkApp& app) {
    for (int signum : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signum, on_stop_signal, &app);
}

}  // namespace mf::fw::gtk
