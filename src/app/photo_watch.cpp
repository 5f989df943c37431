#include "app/photo_watch.hpp"

#include <sys/stat.h>

#include <optional>
#include <unordered_set>
#include <utility>

#include "base/path_name.hpp"

namespace mf {

namespace {

// The stamp of the file at `path` now; none when there is none.
std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

void on_watch_event(const WatchNotification& notification, ReadyQueue& queue, const std::shared_ptr<WatchScope>& scope,
                    PhotoStamps& stamps) {
    if (!notification) return;
    const WatchKind kind = notification->kind;
    if (kind != WatchKind::create && kind != WatchKind::modify && kind != WatchKind::present && kind != WatchKind::back)
        return;
    if (kind == WatchKind::back) {
        // Names the folder came back without: a file that arrives under one
        // of them later is compared with the one that went away.
        std::unordered_set<std::string_view> there;
        for (const std::string& path : notification->paths) there.insert(last_component(path));
        for (auto& [name, known] : stamps) known.went_away = !there.contains(name);
    }
    for (const std::string& path : notification->paths) {
        if (!is_photo_path(path)) continue;
        const std::string_view name = last_component(path);
        const auto now = file_stamp(path);
        auto known = stamps.find(std::string(name));
        std::optional<FileStamp> before;
        bool compare = kind == WatchKind::back;
        if (known != stamps.end()) {
            before = known->second.stamp;
            compare = compare || known->second.went_away;
        }
        // Kept when the file is gone (moved away, removed): what it was is still known.
        if (now) stamps.insert_or_assign(std::string(name), KnownPhoto{*now, false});
        if (kind == WatchKind::present) continue;  // listed by open_folder, or reported next
        if (compare && scope->seen.contains(path)) {
            // Seen before the folder went away: the same file again is no new
            // photo, and no file yet is none either (the next event decides).
            if (!now || (before && *before == *now)) continue;
            scope->seen.erase(path);
        }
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
    auto stamps = std::make_shared<PhotoStamps>();
    auto watcher = FolderWatcher::start(folder, [&queue, scope = std::move(scope), stamps](const WatchNotification& n) {
        on_watch_event(n, queue, scope, *stamps);
    });
    if (!watcher) return std::unexpected(watch_error(watcher.error()));
    return std::move(*watcher);
}

}  // namespace mf
