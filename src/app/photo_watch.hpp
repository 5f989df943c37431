#pragma once
// A watch of the session folder for new photos: the notifier's events, kept
// down to photo names not seen before, hand each new path to readiness. When
// the folder comes back after it went away (removed, or moved away, and made
// again), each photo it holds is handed over like a new one, except a photo
// already seen whose file is still the same.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/folder_watcher.hpp"
#include "app/photo_ready.hpp"
#include "app/ready_queue.hpp"

namespace mf {

// What tells two files at one path apart: another inode, another size or
// another modification time (links followed).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// What the watch knows of each photo file of its folder, by file name: the
// last stamp it saw, taken when the watch starts and at each change, so it is
// still known once the folder is gone; and whether the name was missing when
// the folder came back, so that a file arriving under it later is compared
// too. Used by the notifier's thread only.
struct KnownPhoto {
    FileStamp stamp;
    bool went_away = false;
};
using PhotoStamps = std::unordered_map<std::string, KnownPhoto>;

// The watcher's handler: each photo path that `scope` has not seen yet goes to
// `queue`. Errors and events other than create and modify are ignored, but for
// the folder's listings (`present`, `back`), which keep `stamps`.
void on_watch_event(const WatchNotification& notification, ReadyQueue& queue, const std::shared_ptr<WatchScope>& scope,
                    PhotoStamps& stamps);

// "watch::" followed by the notifier's text.
std::string watch_error(std::string_view text);

// Starts watching `folder`; new photos go to `queue` under `scope`.
std::expected<std::unique_ptr<FolderWatcher>, std::string> start_photo_watch(const std::string& folder,
                                                                             ReadyQueue& queue,
                                                                             std::shared_ptr<WatchScope> scope);

}  // namespace mf
