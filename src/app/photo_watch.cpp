#include "app/photo_watch.hpp"

#include <utility>

namespace mf {

void on_watch_event(const WatchNotification& notification, ReadyQueue& queue,
                    const std::shared_ptr<WatchScope>& scope) {
    if (!notification) return;
    if (notification->kind != WatchKind::create && notification->kind != WatchKind::modify) return;
    for (const std::string& path : notification->paths) {
        if (!is_photo_path(path)) continue;
        if (!scope->seen.insert(path)) continue;
        queue.add(path, scope);
    }
}

std::string watch_error(std::string_view text) {
    std::string out = "watch::";
    out += text;
    return out;
}

std::expected<std::unique_ptr<FolderWatcher>, std::string> start_photo_watch(const std::string& folder,
                                                                             ReadyQueue& queue,
                                                                             std::shared_ptr<WatchScope> scope) {
    auto watcher = FolderWatcher::start(folder, [&queue, scope = std::move(scope)](const WatchNotification& n) {
        on_watch_event(n, queue, scope);
    });
    if (!watcher) return std::unexpected(watch_error(watcher.error()));
    return std::move(*watcher);
}

}  // namespace mf
