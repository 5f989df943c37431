#pragma once
// The application handle the commands receive: everything they need from the
// desktop framework, with no toolkit type in sight. The GTK build implements
// it in framework/gtk/, the headless runner and the tests in framework/headless/.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::fw {

// One connected display as the platform reports it (physical pixels).
struct Monitor {
    std::optional<std::string> name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    double scale_factor = 1.0;
};

// A web-view window to build at run time.
struct WindowSpec {
    std::string label;
    std::string url;  // page path inside the app origin, e.g. "index.html#/tv"
    std::string title;
    double width = 800;  // inner size, logical units
    double height = 600;
    std::optional<std::pair<double, double>> position;  // logical units
    std::uint32_t background_rgba = 0xFFFFFFFF;         // window and web view background
    // The label of a window whose page process this one's page shares (both
    // pages then load and decode a picture they both show once); empty: a
    // process of its own.
    std::string shares_process_with = {};
    // Whether the window takes the keyboard when it is shown. When not, the
    // window that has it keeps it, or gets it back when the display server
    // hands it to the new window anyway.
    bool takes_focus = true;
};

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Sends an event to every window. `payload_json` is compact JSON text.
    // Safe from any thread: the delivery hops to the main thread.
    virtual void emit(std::string_view event, std::string payload_json) = 0;

    // Adds a folder (not its subfolders) to the local-file scheme's allow-list.
    // Safe from any thread.
    virtual std::expected<void, std::string> allow_directory(const std::string& path) = 0;

    // The application cache folder ($XDG_CACHE_HOME or ~/.cache, + identifier).
    virtual std::expected<std::string, std::string> app_cache_dir() = 0;

    // Runs `job` on the framework's pool of blocking workers.
    virtual void spawn_blocking(std::function<void()> job) = 0;

    // Runs `fn` on the main thread (the one running the event loop).
    virtual void post_to_main(std::function<void()> fn) = 0;

    // --- windows (main thread only) ---
    virtual bool has_window(std::string_view label) = 0;
    // Queues a close request for the window; it is destroyed later on the loop.
    virtual std::expected<void, std::string> request_close(std::string_view label) = 0;
    // Destroys the window at once (no-op when absent).
    virtual void destroy_window(std::string_view label) = 0;
    virtual std::expected<void, std::string> build_window(const WindowSpec& spec) = 0;
    virtual std::expected<void, std::string> set_fullscreen(std::string_view label, bool on) = 0;
    // Full screen on one display, `monitor` an index into monitors(). Where
    // the platform ignores window positions (Wayland) this is the only way to
    // pick the display. By default: full screen wherever the window is.
    virtual std::expected<void, std::string> set_fullscreen_on(std::string_view label, std::size_t monitor) {
        (void)monitor;
        return set_fullscreen(label, true);
    }

    // --- monitors (main thread only) ---
    virtual std::expected<std::vector<Monitor>, std::string> monitors() = 0;
    virtual std::expected<std::optional<Monitor>, std::string> primary_monitor() = 0;
};

}  // namespace mf::fw
