#pragma once
// New photos in a watched folder: the photo-name test, the set of paths
// already handled, the watcher callback and the wait until a file is
// completely written, after which `photo-added` announces it once.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/folder_watcher.hpp"
#include "framework/app_handle.hpp"

namespace mf {

// True when the path's last component is a visible, valid UTF-8 name whose
// extension is jpg, jpeg or png in any ASCII case.
bool is_photo_path(std::string_view path);

// The paths of one watch that are listed, waited for or announced. Paths
// compare component by component: repeated "/" and "." components do not
// count; case does, and links are not resolved.
class SeenPaths {
public:
    SeenPaths() = default;
    explicit SeenPaths(const std::vector<std::string>& paths);

    // True when the path was not in the set yet.
    bool insert(std::string_view path);
    void erase(std::string_view path);
    bool contains(std::string_view path) const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::set<std::string> keys_;
};

// The clock and the sleep of the readiness polls (replaced in tests).
struct Pacing {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::nanoseconds)> sleep;
};
Pacing real_pacing();

inline constexpr std::chrono::milliseconds kPollInterval{150};
inline constexpr std::chrono::seconds kReadyTimeLimit{60};
inline constexpr std::chrono::seconds kStablePeriod{2};

// Polls the file until it is completely written, then emits `photo-added`
// with its Photo record to every window. Gives up (forgetting the path in
// `seen`) when the file vanishes or after the time limit.
void wait_for_complete_photo(const std::string& path, fw::AppHandle& app, const std::shared_ptr<SeenPaths>& seen,
                             const Pacing& pacing);

// The watcher's handler: starts one detached waiting thread per photo path
// not seen before. Errors and events other than create and modify are ignored.
void on_watch_event(const WatchNotification& notification, fw::AppHandle& app,
                    const std::shared_ptr<SeenPaths>& seen, const Pacing& pacing);

// "watch::" followed by the notifier's text.
std::string watch_error(std::string_view text);

// Starts watching `folder` for new photos, announcing them through `app`.
std::expected<std::unique_ptr<FolderWatcher>, std::string> start_photo_watch(const std::string& folder,
                                                                             fw::AppHandle& app,
                                                                             std::shared_ptr<SeenPaths> seen,
                                                                             Pacing pacing = real_pacing());

}  // namespace mf
