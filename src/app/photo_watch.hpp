#pragma once
// A watch of the session folder for new photos: the notifier's events, kept
// down to photo names not seen before, hand each new path to readiness.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "app/folder_watcher.hpp"
#include "app/photo_ready.hpp"
#include "app/ready_queue.hpp"

namespace mf {

// The watcher's handler: each photo path that `scope` has not seen yet goes to
// `queue`. Errors and events other than create and modify are ignored.
void on_watch_event(const WatchNotification& notification, ReadyQueue& queue,
                    const std::shared_ptr<WatchScope>& scope);

// "watch::" followed by the notifier's text.
std::string watch_error(std::string_view text);

// Starts watching `folder`; new photos go to `queue` under `scope`.
std::expected<std::unique_ptr<FolderWatcher>, std::string> start_photo_watch(const std::string& folder,
                                                                             ReadyQueue& queue,
                                                                             std::shared_ptr<WatchScope> scope);

}  // namespace mf
