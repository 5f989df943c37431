#pragma once
// An application handle without a toolkit: the command runner
// (morrowfell-invoke) uses it, and tests use it as the fake framework.
//
// What is real:
//   - the local-file allow-list (`allow_list()` to check what was allowed);
//   - the pool of blocking workers (`spawn_blocking`);
//   - the cache folder: $XDG_CACHE_HOME (or ~/.cache) + the identifier, unless
//     the options give one (tests: a temporary folder) or an error text.
// What is simulated:
//   - the main thread: `post_to_main` queues onto `main_queue()`; whoever owns
//     the handle drives it (`main_queue().run_until(...)` and friends) on the
//     thread that plays the main thread;
//   - events: `emit` records each event and calls the `on_emit` callback at
//     once on the emitting thread; callbacks never run two at a time.
//     `wait_for_events` waits for a count with a deadline;
//   - windows: a table of labels with the WindowSpec each was built with.
//     `build_window` fails when the label exists ("a window with label `tv`
//     already exists"); `request_close` queues the removal onto the main queue
//     (like a real close, it happens after the command returned) and fails for
//     an unknown label; `destroy_window` removes at once. Full-screen state
//     and every build are recorded;
//   - monitors: none and no primary by default; `set_monitors`,
//     `set_primary_monitor` and the failure setters shape what is reported.
//
// Threads: `emit`, `allow_directory`, `app_cache_dir`, `spawn_blocking`,
// `post_to_main` and the inspection functions are safe from any thread; the
// window and monitor functions are meant for the main thread but are guarded
// anyway.
//
// Destruction order: the pool first (it finishes queued jobs, which may
// still post to the main queue), then the queue (what is left is dropped
// without running).

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/allow_list.hpp"
#include "framework/app_handle.hpp"
#include "framework/blocking_pool.hpp"
#include "framework/headless/main_queue.hpp"

namespace mf::fw::headless {

struct Event {
    std::string name;
    std::string payload_json;
};

struct Options {
    // The cache folder to report; unset: the real one from the environment.
    std::optional<std::expected<std::string, std::string>> cache_dir;
    unsigned workers = 0;  // 0: the pool's default
    std::function<void(const Event&)> on_emit;
};

class HeadlessApp final : public AppHandle {
public:
    explicit HeadlessApp(Options options = {});
    ~HeadlessApp() override;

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
    std::expected<std::vector<Monitor>, std::string> monitors() override;
    std::expected<std::optional<Monitor>, std::string> primary_monitor() override;

    // --- driving and inspecting ---
    MainQueue& main_queue() { return queue_; }
    const AllowList& allow_list() const { return allow_list_; }

    std::vector<Event> events() const;
    // Waits until at least `count` events were emitted in all; true if so.
    bool wait_for_events(std::size_t count, std::chrono::milliseconds timeout) const;

    // Labels of the windows that exist now, sorted.
    std::vector<std::string> window_labels() const;
    std::optional<WindowSpec> window(std::string_view label) const;
    bool is_fullscreen(std::string_view label) const;
    // Every successful build, in order (windows closed since included).
    std::vector<WindowSpec> built_windows() const;
    // Adds a window as if the framework had made it (e.g. `main` at start).
    void add_window(WindowSpec spec);

    // --- shaping the simulated platform ---
    void set_monitors(std::vector<Monitor> monitors);
    void set_primary_monitor(std::optional<Monitor> primary);
    void fail_monitors(std::optional<std::string> error);         // monitors() fails with it
    void fail_primary_monitor(std::optional<std::string> error);  // primary_monitor() fails
    void fail_build_window(std::optional<std::string> error);     // build_window() fails
    void fail_set_fullscreen(std::optional<std::string> error);   // set_fullscreen() fails

private:
    struct Window {
        WindowSpec spec;
        bool fullscreen = false;
    };

    Options options_;
    AllowList allow_list_;
    MainQueue queue_;

    mutable std::mutex emit_mutex_;  // serialises on_emit calls
    mutable std::mutex events_mutex_;
    mutable std::condition_variable events_cv_;
    std::vector<Event> events_;

    mutable std::mutex windows_mutex_;
    std::map<std::string, Window, std::less<>> windows_;
    std::vector<WindowSpec> built_;
    std::vector<Monitor> monitors_;
    std::optional<Monitor> primary_;
    std::optional<std::string> monitors_error_, primary_error_, build_error_, fullscreen_error_;

    BlockingPool pool_;  // last: destroyed first, while the rest still exists
};

}  // namespace mf::fw::headless
