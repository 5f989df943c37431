// The window family the pages use: maximise toggle, full screen, dragging by
// the page's drag regions. Each acts on the calling window.

#include <gtk/gtk.h>

#include "framework/gtk/plugins/plugin_args.hpp"

namespace mf::fw::gtk::plugins {

namespace {

using Body = std::expected<std::string, std::string> (*)(FrameworkCall&);

// Every window call: check the target, then run the body on the caller.
void add(FrameworkCommands& commands, const char* name, Body body) {
    commands.add(name, [body](FrameworkCall& call) {
        if (auto target = check_target_label(call); !target) {
            call.resolve(std::unexpected(target.error()));
            return;
        }
        if (call.window == nullptr) {
            call.resolve(std::unexpected("window " + call.label + " not found"));
            return;
        }
        call.resolve(body(call));
    });
}

bool window_state_has(GtkWindow* window, GdkWindowState flag) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

void toggle_maximize(GtkWindow* window) {
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

std::expected<std::string, std::string> is_maximized(FrameworkCall& call) {
    return json_bool(gtk_window_is_maximized(call.window));
}

std::expected<std::string, std::string> toggle(FrameworkCall& call) {
    toggle_maximize(call.window);
    return "null";
}

// The drag regions' double click: a window that cannot be resized stays as it is.
std::expected<std::string, std::string> internal_toggle(FrameworkCall& call) {
    if (gtk_window_get_resizable(call.window)) toggle_maximize(call.window);
    return "null";
}

std::expected<std::string, std::string> is_fullscreen(FrameworkCall& call) {
    return json_bool(window_state_has(call.window, GDK_WINDOW_STATE_FULLSCREEN));
}

std::expected<std::string, std::string> set_fullscreen(FrameworkCall& call) {
    auto value = arg_bool(arg_source(call), "value");
    if (!value) return std::unexpected(value.error());
    if (call.app != nullptr) {
        if (auto r = call.app->set_fullscreen(call.label, *value); !r) return std::unexpected(r.error());
    } else if (*value) {
        gtk_window_fullscreen(call.window);
    } else {
        gtk_window_unfullscreen(call.window);
    }
    return "null";
}

// Called on the page's mousedown: the press that started the drag is still
// held, so the window manager takes over from the pointer's position now.
std::expected<std::string, std::string> start_dragging(FrameworkCall& call) {
    GtkWidget* widget = GTK_WIDGET(call.window);
    if (!gtk_widget_get_realized(widget)) return std::unexpected(std::string("the window is not shown"));
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::unexpected(std::string("no pointer to drag the window with"));
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    guint32 time = gtk_get_current_event_time();
    gtk_window_begin_move_drag(call.window, GDK_BUTTON_PRIMARY, x, y, time != 0 ? time : GDK_CURRENT_TIME);
    return "null";
}

}  // namespace

void register_window_commands(FrameworkCommands& commands) {
    add(commands, "plugin:window|is_maximized", is_maximized);
    add(commands, "plugin:window|toggle_maximize", toggle);
    add(commands, "plugin:window|internal_toggle_maximize", internal_toggle);
    add(commands, "plugin:window|is_fullscreen", is_fullscreen);
    add(commands, "plugin:window|set_fullscreen", set_fullscreen);
    add(commands, "plugin:window|start_dragging", start_dragging);
}

}  // namespace mf::fw::gtk::plugins
