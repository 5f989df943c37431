// Showing a window without taking the keyboard from the window that has it:
// the new window asks not to be focused when it maps, which window managers
// honour. A display server that focuses every new window anyway gets the
// focus handed back to the window that had it, once, right after the new one
// is shown; from then on the new window takes the focus like any other (a
// click on it).

#include "framework/gtk/window_focus.hpp"

#include <string>

#include "framework/gtk/signal.hpp"

namespace mf::fw::gtk {

namespace {

// A focus the new window gets this soon after it is shown is the display
// server's doing, not the operator's.
constexpr gint64 kServerFocusUs = 1'500'000;

// The window of the application that has the keyboard now, if any.
GtkApp::Window* focused_window(const GtkApp& app) {
    for (GtkApp::Window* window : app.windows())
        if (gtk_window_is_active(window->window)) return window;
    return nullptr;
}

}  // namespace

void show_without_focus(GtkApp& app, GtkApp::Window& window) {
    GtkApp::Window* had = focused_window(app);
    gtk_window_set_focus_on_map(window.window, FALSE);
    gtk_widget_show_all(GTK_WIDGET(window.window));
    if (!had || had == &window) return;

    connect(GTK_WIDGET(window.window), kFocusInEvent,
            [app = &app, label = had->label, serial = had->serial, until = g_get_monotonic_time() + kServerFocusUs,
             done = false](GtkWidget*, GdkEventFocus*) mutable {
                if (done) return FALSE;
                done = true;
                if (g_get_monotonic_time() > until) return FALSE;
                // The window that had the focus, unless it went (or is going) meanwhile.
                GtkApp::Window* back = app->find(label);
                if (back && back->serial == serial && !back->close_wait) gtk_window_present(back->window);
                return FALSE;
            });
}

}  // namespace mf::fw::gtk
