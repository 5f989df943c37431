#pragma once
// The application handle over GTK 3 + WebKitGTK: windows by label, each a
// GtkWindow holding one WebKitWebView; one web context (and one website data
// manager) shared by all windows so their local storage is one; the bridge
// from the pages; the app:// and asset:// schemes; monitors; the pool of
// blocking workers. Created on the main thread after gtk_init, lives until
// the process ends.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/allow_list.hpp"
#include "framework/app_config.hpp"
#include "framework/app_handle.hpp"
#include "framework/blocking_pool.hpp"
#include "framework/gtk/framework_commands.hpp"
#include "framework/gtk/glib_ptr.hpp"
#include "framework/invoke.hpp"
#include "framework/request_text.hpp"
#include "framework/window_event.hpp"

namespace mf::fw::gtk {

// The address of a page of the application's own origin.
inline constexpr std::string_view kAppOrigin = "app://localhost/";

struct GtkAppOptions {
    const AppConfig* config = nullptr;
    FrameworkCommands commands;
    InvokeHandler invoke;
    WindowEventListener window_listener;
    CloseGrace close_grace;
    std::string data_dir;     // web view storage (persistent)
    std::string cache_dir;    // web view cache; also the application cache folder
    bool automation = false;  // let WebKitWebDriver drive the windows
};

class GtkApp final : public AppHandle {
public:
    struct Window {
        std::string label;
        GtkWindow* window = nullptr;  // owned by GTK (toplevel), destroyed with the window
        WebKitWebView* view = nullptr;
        GdkRectangle last{};       // last reported position and size
        std::uint64_t serial = 0;  // tells a rebuilt window from the one that bore its label
        // Set while its page is finishing before the window goes; dropping it
        // (the window destroyed) cancels the wait.
        std::shared_ptr<struct CloseWait> close_wait;
    };

    // Must be called on the main thread after gtk_init.
    explicit GtkApp(GtkAppOptions options);
    ~GtkApp() override;
    GtkApp(const GtkApp&) = delete;
    GtkApp& operator=(const GtkApp&) = delete;

    // --- AppHandle ---
    void emit(std::string_view event, std::string payload_json) override;
    std::expected<void, std::string> allow_directory(const std::string& path) override;
    std::expected<std::string, std::string> app_cache_dir() override;
    void spawn_blocking(std::function<void()> job) override;
    void post_to_main(std::function<void()> fn) override;
    bool has_window(std::string_view label) override;
    std::expected<void, std::string> request_close(std::string_view label) override;
    void destroy_window(std::string_view label) override;
    std::expected<void, std::string> build_window(const WindowSpec& spec) override;
    std::expected<void, std::string> set_fullscreen(std::string_view label, bool on) override;
    std::expected<void, std::string> set_fullscreen_on(std::string_view label, std::size_t monitor) override;
    std::expected<std::vector<Monitor>, std::string> monitors() override;
    std::expected<std::optional<Monitor>, std::string> primary_monitor() override;

    // Runs the event loop: builds the configured `main` window once the loop
    // runs (a failure there is fatal) and returns the loop's exit code when
    // the last window has gone.
    int run();

    // --- for the bridge, the schemes and the plugins (main thread) ---
    Window* find(std::string_view label);
    Window* find(WebKitWebView* view);
    // The windows open now, in the order they were built; a copy of the list,
    // which closing one of them changes.
    std::vector<Window*> windows() const;
    const FrameworkCommands& commands() const { return options_.commands; }
    FrameworkCommands& commands() { return options_.commands; }
    const AllowList& allow_list() const { return allow_list_; }

    // Queues the opening (and reading) of a file a page asked for
    // (schemes.cpp). Apart from `spawn_blocking`, so that a page's image never
    // waits behind a queue of photo decodes.
    void spawn_file_open(std::function<void()> job) { opens_.submit(std::move(job)); }
    const AppConfig& config() const { return *options_.config; }

    // The one way a window closes, whatever asked (its close button, a close
    // request, the page itself, the automation driver): when the application
    // gives the window a grace, its page is asked to finish (the page's
    // window.__MORROWFELL__.beforeClose) and the window is destroyed once the
    // page answers, fails or the grace runs out; otherwise at once.
    void close_window(Window& window);

    // Delivers an event to one window / to every window (main thread only).
    void emit_to_window(Window& window, std::string_view event, std::string_view payload_json);
    void emit_to_all(std::string_view event, std::string_view payload_json);

    // Routes one page call (bridge.cpp).
    void route(Window& from, RequestText request, Resolver resolve);

private:
    static gboolean on_delete(GtkWidget* widget, GdkEvent*, GtkApp* app);
    static void on_destroy(GtkWidget* widget, GtkApp* app);
    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, GtkApp* app);
    static gboolean on_focus(GtkWidget* widget, GdkEventFocus* event, GtkApp* app);
    Window* find(GtkWidget* widget);

    void register_event_commands();
    void register_schemes();
    void notify(std::string_view label, WindowEvent event);
    std::expected<void, std::string> build(const WindowSpec& spec, std::optional<WindowConfig> limits);

    GtkAppOptions options_;
    std::thread::id main_thread_;
    GObjectPtr<WebKitWebContext> context_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::uint64_t window_serial_ = 0;
    AllowList allow_list_;
    bool loop_running_ = false;
    int exit_code_ = 0;
    BlockingPool opens_{2};  // the pages' file opens only, never behind the long jobs
    BlockingPool pool_;      // last: destroyed first
};

// Hops `fn` to the main thread: runs it at once when already there, else
// queues it on the default main context. Exceptions escaping `fn` abort.
void run_on_main(std::thread::id main_thread, std::function<void()> fn);

}  // namespace mf::fw::gtk
