/*
 * Implements the toolkit-free application handle with two separate locks. Events are recorded in a
 * list guarded by their own mutex and condition variable. Windows, builds, monitors and the
 * injected failures all share windows_mutex_. Blocking jobs go to the worker pool, and main-thread
 * functions go to the main queue, which runs nothing until its owner drives it. The set_ and fail_
 * setters only change what later calls report, and a failure stays in force until it is cleared
 * with an empty optional.
 */
#include "framework/headless/headless_app.hpp"

#include "framework/cache_dir.hpp"

namespace mf::fw::headless {

// pool_ reads options_.workers after options_ has been moved in; that is sound because options_ is
// declared, and so initialised, before pool_.
HeadlessApp::HeadlessApp(Options options) : options_(std::move(options)), pool_(options_.workers) {}

HeadlessApp::~HeadlessApp() = default;

void HeadlessApp::emit(std::string_view event, std::string payload_json) {
    Event e{std::string(event), std::move(payload_json)};
    {
        // The callback runs under emit_mutex_ alone, so two emitters never overlap inside on_emit,
        // and a slow callback does not hold up readers of events(). The event is stored only after
        // its callback returns, so a waiter that sees the count reached knows every counted
        // callback has finished.
        std::lock_guard lock(emit_mutex_);
        if (options_.on_emit) options_.on_emit(e);
    }
    {
        std::lock_guard lock(events_mutex_);
        events_.push_back(std::move(e));
    }
    // Notifying after the lock is released lets woken waiters take events_mutex_ at once.
    // notify_all is used because several threads may be waiting for different counts.
    events_cv_.notify_all();
}

std::expected<void, std::string> HeadlessApp::allow_directory(const std::string& path) {
    // Reports success whatever the path is; what was allowed can be checked through allow_list().
    allow_list_.allow(path);
    return {};
}

std::expected<std::string, std::string> HeadlessApp::app_cache_dir() {
    // A set cache_dir is returned as it stands, errors included: an optional holding an unexpected
    // text makes this call fail with that text, without looking at the environment.
    if (options_.cache_dir) return *options_.cache_dir;
    return fw::app_cache_dir();
}

void HeadlessApp::spawn_blocking(std::function<void()> job) { pool_.submit(std::move(job)); }

void HeadlessApp::post_to_main(std::function<void()> fn) { queue_.post(std::move(fn)); }

bool HeadlessApp::has_window(std::string_view label) {
    std::lock_guard lock(windows_mutex_);
    return windows_.contains(label);
}

std::expected<void, std::string> HeadlessApp::request_close(std::string_view label) {
    {
        std::lock_guard lock(windows_mutex_);
        // The label is only checked here, and removal happens when the main queue runs the job.
        // Two requests for the same label both succeed, and the second removal finds nothing and
        // does nothing.
        if (!windows_.contains(label)) {
            return std::unexpected("window not found: " + std::string(label));
        }
    }
    // The label is copied into the job because the string_view need not outlive this call.
    queue_.post([this, name = std::string(label)] { destroy_window(name); });
    return {};
}

void HeadlessApp::destroy_window(std::string_view label) {
    std::lock_guard lock(windows_mutex_);
    if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

std::expected<void, std::string> HeadlessApp::build_window(const WindowSpec& spec) {
    std::lock_guard lock(windows_mutex_);
    // The injected failure is checked before the duplicate label, so it wins even when the label
    // exists.
    if (build_error_) return std::unexpected(*build_error_);
    if (windows_.contains(spec.label)) {
        return std::unexpected("a window with label `" + spec.label + "` already exists");
    }
    windows_.emplace(spec.label, Window{spec, false});
    // built_ keeps every successful spec, so a label that is built, closed and built again appears
    // twice here but once in windows_.
    built_.push_back(spec);
    return {};
}

std::expected<void, std::string> HeadlessApp::set_fullscreen(std::string_view label, bool on) {
    std::lock_guard lock(windows_mutex_);
    // As in build_window, the injected failure comes before the label lookup.
    if (fullscreen_error_) return std::unexpected(*fullscreen_error_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected("window not found: " + std::string(label));
    it->second.fullscreen = on;
    return {};
}

std::expected<std::vector<Monitor>, std::string> HeadlessApp::monitors() {
    std::lock_guard lock(windows_mutex_);
    if (monitors_error_) return std::unexpected(*monitors_error_);
    return monitors_;
}

std::expected<std::optional<Monitor>, std::string> HeadlessApp::primary_monitor() {
    std::lock_guard lock(windows_mutex_);
    if (primary_error_) return std::unexpected(*primary_error_);
    return primary_;
}

std::vector<Event> HeadlessApp::events() const {
    std::lock_guard lock(events_mutex_);
    return events_;
}

bool HeadlessApp::wait_for_events(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(events_mutex_);
    // The predicate also absorbs spurious wakeups. It counts every event ever emitted, not the
    // events since the call: with 3 recorded, wait_for_events(2, ...) returns true at once.
    return events_cv_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
}

std::vector<std::string> HeadlessApp::window_labels() const {
    std::lock_guard lock(windows_mutex_);
    std::vector<std::string> out;
    out.reserve(windows_.size());
    for (const auto& [label, w] : windows_) out.push_back(label);
    return out;
}

std::optional<WindowSpec> HeadlessApp::window(std::string_view label) const {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second.spec;
}

bool HeadlessApp::is_fullscreen(std::string_view label) const {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    return it != windows_.end() && it->second.fullscreen;
}

std::vector<WindowSpec> HeadlessApp::built_windows() const {
    std::lock_guard lock(windows_mutex_);
    return built_;
}

void HeadlessApp::add_window(WindowSpec spec) {
    std::lock_guard lock(windows_mutex_);
    // The label is copied before spec is moved into the Window, so the map key is never read from
    // a moved-from spec.
    auto label = spec.label;
    // Unlike build_window, this replaces an existing window of the same label and resets it to not
    // full screen. It ignores the injected build failure and leaves built_ untouched.
    windows_.insert_or_assign(std::move(label), Window{std::move(spec), false});
}

void HeadlessApp::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(windows_mutex_);
    monitors_ = std::move(monitors);
}

void HeadlessApp::set_primary_monitor(std::optional<Monitor> primary) {
    std::lock_guard lock(windows_mutex_);
    primary_ = std::move(primary);
}

void HeadlessApp::fail_monitors(std::optional<std::string> error) {
    std::lock_guard lock(windows_mutex_);
    monitors_error_ = std::move(error);
}

void HeadlessApp::fail_primary_monitor(std::optional<std::string> error) {
    std::lock_guard lock(windows_mutex_);
    primary_error_ = std::move(error);
}

void HeadlessApp::fail_build_window(std::optional<std::string> error) {
    std::lock_guard lock(windows_mutex_);
    build_error_ = std::move(error);
}

void HeadlessApp::fail_set_fullscreen(std::optional<std::string> error) {
    std::lock_guard lock(windows_mutex_);
    fullscreen_error_ = std::move(error);
}

}  // namespace mf::fw::headless
