// The standard window shortcuts of a desktop application: Ctrl+Q quits the way
// closing the main window does (its close path runs, with whatever it writes
// first and the other windows it closes), Ctrl+W closes the window it is
// pressed in, like its close button. The window sees the key before its page.

#include "framework/gtk/window_keys.hpp"

#include "framework/gtk/signal.hpp"

namespace mf::fw::gtk {
namespace {

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, GtkApp* app) {
    const GdkModifierType mods = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    if (mods != GDK_CONTROL_MASK) return FALSE;
    switch (gdk_keyval_to_lower(event->keyval)) {
        case GDK_KEY_q: {
            GtkApp::Window* main = app->find(app->config().main_window.label);
            gtk_window_close(main ? main->window : GTK_WINDOW(widget));
            return TRUE;
        }
        case GDK_KEY_w: gtk_window_close(GTK_WINDOW(widget)); return TRUE;
        default: return FALSE;
    }
}

}  // namespace

void attach_window_keys(GtkApp& app, GtkWindow* window) {
    connect<on_key_press>(GTK_WIDGET(window), kKeyPressEvent, &app);
}

}  // namespace mf::fw::gtk
