// Closing a window: its page first gets the chance to write what it still
// holds (a waiting save), for at most the grace the application gives it.

#include <memory>

#include "framework/gtk/gtk_app.hpp"
#include "framework/gtk/user_data.hpp"

namespace mf::fw::gtk {

// One window's wait for its page. Owned by the window; the page's answer and
// the timer only hold weak references, so whichever comes after the window
// has gone finds nothing to do.
struct CloseWait {
    GtkApp::Window* window = nullptr;
    GObjectPtr<GCancellable> cancel{g_cancellable_new()};
    guint timer = 0;

    CloseWait() = default;
    CloseWait(const CloseWait&) = delete;
    CloseWait& operator=(const CloseWait&) = delete;
    ~CloseWait() {
        if (timer != 0) g_source_remove(timer);
        g_cancellable_cancel(cancel.get());
    }
};

namespace {

using WaitRef = std::weak_ptr<CloseWait>;

// Resolves when the page's own before-close work has ended; a page without
// the hook (not loaded, or another page) answers at once.
constexpr char kBeforeClose[] =
    "const g = window.__MORROWFELL__;"
    "if (g && typeof g.beforeClose === 'function') await g.beforeClose();"
    "return true;";

void destroy_now(const WaitRef& ref) {
    if (auto wait = ref.lock()) gtk_widget_destroy(GTK_WIDGET(wait->window->window));
}

void on_page_finished(GObject* view, GAsyncResult* result, std::unique_ptr<WaitRef> ref) {
    // The page's answer does not matter: done, failed or gone, the window goes.
    GErrorPtr error;
    GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, out(error)));
    destroy_now(*ref);
}

gboolean on_grace_over(gpointer data) {
    const WaitRef& ref = UserData<WaitRef>::of(data);
    if (auto wait = ref.lock()) wait->timer = 0;  // this source ends here
    destroy_now(ref);
    return G_SOURCE_REMOVE;
}

}  // namespace

void GtkApp::close_window(Window& window) {
    if (window.close_wait) return;  // already finishing
    notify(window.label, WindowEvent::CloseRequested);
    // The listener may have closed it already.
    Window* w = find(window.label);
    if (w != &window) return;
    const auto grace = options_.close_grace ? options_.close_grace(window.label) : std::nullopt;
    if (!grace) {
        gtk_widget_destroy(GTK_WIDGET(window.window));
        return;
    }
    auto wait = std::make_shared<CloseWait>();
    wait->window = &window;
    window.close_wait = wait;
    wait->timer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(grace->count()), on_grace_over,
                                     UserData<WaitRef>::make(wait), UserData<WaitRef>::destroy);
    webkit_web_view_call_async_javascript_function(window.view, kBeforeClose, -1, nullptr, nullptr, nullptr,
                                                   wait->cancel.get(), async_callback<on_page_finished, WaitRef>,
                                                   UserData<WaitRef>::make(wait));
}

}  // namespace mf::fw::gtk
