// How a window's page reaches the screen. WebKit's GPU path compiles its
// shaders before it can show a first frame, which on a machine without a
// graphics card (software OpenGL) is most of the time to the first paint.
// The CPU path shows it at once but repaints every frame of a fade, scaling
// whole photos down each time. So a window may start on the CPU and move to
// the GPU path once its page has been up for a while, before it needs fades.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/gtk/glib_ptr.hpp"
#include "framework/gtk/signal.hpp"

namespace mf::fw::gtk {

void paint_on_cpu_first(WebKitWebView* view, unsigned gpu_after_load_ms) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    connect(view, kLoadChanged, [gpu_after_load_ms](WebKitWebView* v, WebKitLoadEvent event) {
        if (event != WEBKIT_LOAD_FINISHED) return;
        WebKitSettings* s = webkit_web_view_get_settings(v);
        if (webkit_settings_get_hardware_acceleration_policy(s) != WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) return;
        // The timer holds the settings, not the view: a window closed
        // meanwhile leaves it nothing to act on.
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, gpu_after_load_ms,
            [](gpointer data) -> gboolean {
                webkit_settings_set_hardware_acceleration_policy(static_cast<WebKitSettings*>(data),
                                                                 WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
                return G_SOURCE_REMOVE;
            },
            add_ref(s).release(), g_object_unref);
    });
}

}  // namespace mf::fw::gtk
