// The session folder commands: open_folder starts the watch, lists the
// photos, swaps the watcher and reads the session file; stop_watching drops
// the watcher.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/folder_watcher.hpp"
#include "app/photo_ready.hpp"
#include "app/photo_watch.hpp"
#include "app/ready_queue.hpp"
#include "app/records_json.hpp"
#include "app/session_set_aside.hpp"
#include "base/dir.hpp"
#include "base/json_write.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"
#include "base/temp_name.hpp"
#include "photos/photo_complete.hpp"
#include "photos/photo_file.hpp"

namespace mf {

namespace {

// Where the listing sends a photo that is not whole yet, when the folder is
// watched: it is announced once whole instead of being listed now.
struct Handoff {
    ReadyQueue& queue;
    const std::shared_ptr<WatchScope>& scope;
};

// Only a photo written in the last two minutes can still be in the works; older
// ones are listed without reading them.
bool recently_written(const Photo& photo) {
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    const auto limit = std::chrono::milliseconds(kStillWrittenWithin);
    return photo.mtime + static_cast<std::uint64_t>(limit.count()) >= static_cast<std::uint64_t>(now.count());
}

// The folder's photos in directory order, and the names that look like our
// temporary files. Only a folder that cannot be opened is an error; a failure
// while reading keeps what was found so far.
std::expected<ListedFolder, std::string> scan_photo_entries(const std::string& folder,
                                                            const std::optional<Handoff>& handoff) {
    const Dir dir = open_dir(folder);
    if (!dir) return std::unexpected(os_error_text(errno));
    const int dir_fd = ::dirfd(dir.get());
    ListedFolder listed{folder, {}, {}};
    std::vector<Photo>& photos = listed.photos;
    for (;;) {
        errno = 0;
        const dirent* ent = ::readdir(dir.get());
        if (!ent) break;
        // The name tests first: other entries cost no path and no metadata query.
        if (!is_photo_path(ent->d_name)) {
            if (looks_like_temporary(ent->d_name)) listed.temporaries.emplace_back(ent->d_name);
            continue;
        }
        std::string path = join_path(folder, ent->d_name);
        if (!handoff) {
            // Nothing watches the folder: the path moves into the record.
            auto photo = photo_in_folder(dir_fd, ent->d_name, std::move(path));
            if (photo) photos.push_back(std::move(*photo));
            continue;
        }
        // The path is still needed for the hand-off, so the record gets a copy.
        auto photo = photo_in_folder(dir_fd, ent->d_name, path);
        if (!photo) continue;
        const bool fresh = handoff->scope->seen.insert(path);
        const bool whole = !recently_written(*photo) || photo_completeness(path) == Completeness::complete;
        if (!fresh) {
            // Reported by the watch meanwhile: listed only when whole and
            // still pending, else readiness has it or announced it.
            if (!whole || !handoff->queue.cancel(path)) continue;
        } else if (!whole) {
            handoff->queue.add(std::move(path), handoff->scope);
            continue;
        }
        photos.push_back(std::move(*photo));
    }
    return listed;
}

// Oldest first; equal times by the names' bytes (std::string compares bytes
// as unsigned char, a prefix first).
bool photo_order(const Photo& a, const Photo& b) {
    if (a.mtime != b.mtime) return a.mtime < b.mtime;
    return a.name < b.name;
}

// Drops the watcher and, when `folder` is another folder than the one opened
// before, cuts the earlier watches off: none of their photos is announced
// from now on. Watches of the same folder carry on, and `scope` joins them.
void swap_watch(AppState& state, const FolderId& folder, std::unique_ptr<FolderWatcher> watcher,
                std::shared_ptr<WatchScope> scope) {
    std::lock_guard lock(state.mutex);
    state.watcher.reset();
    std::erase_if(state.scopes, [&](const std::shared_ptr<WatchScope>& old) {
        if (old->folder == folder) return old.use_count() == 1;  // nothing of it pending any more
        old->cut_off = true;
        return true;
    });
    if (scope) state.scopes.push_back(std::move(scope));
    state.watcher = std::move(watcher);
}

}  // namespace

std::expected<ListedFolder, std::string> list_folder(fw::AppHandle& app, AppState& state, const std::string& folder,
                                                     bool watch) {
    // A NUL byte would make the system look up a shorter path: no such folder.
    struct stat st;
    if (folder.find('\0') != std::string::npos || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::unexpected("folder_missing");
    const FolderId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};

    if (auto allowed = app.allow_directory(folder); !allowed) return std::unexpected(allowed.error());

    // The watch starts before the listing, so that a photo completed while the
    // folder is listed is either listed or reported, never neither.
    std::shared_ptr<WatchScope> scope;
    std::expected<std::unique_ptr<FolderWatcher>, std::string> watcher;
    std::optional<Handoff> handoff;
    if (watch) {
        ReadyQueue& queue = readiness(state, app);
        scope = std::make_shared<WatchScope>(id);
        watcher = start_photo_watch(folder, queue, scope);
        if (watcher) handoff.emplace(Handoff{queue, scope});
    }

    auto listed = scan_photo_entries(folder, handoff);
    if (!listed) {
        // The previous watch keeps running; nothing of this one is announced.
        if (scope) scope->cut_off = true;
        return std::unexpected("folder_unreadable::" + listed.error());
    }
    std::stable_sort(listed->photos.begin(), listed->photos.end(), photo_order);

    if (watch && !watcher) {
        scope->cut_off = true;
        swap_watch(state, id, nullptr, nullptr);
        return std::unexpected(watcher.error());
    }
    swap_watch(state, id, watch ? std::move(*watcher) : nullptr, std::move(scope));
    return std::move(*listed);
}

Session folder_session(const ListedFolder& listed) {
    // A session file that cannot be read whole is moved aside, never left
    // for the next save to replace; the folder still opens with the marks
    // that could be read.
    SessionOpen opened = open_session_file(listed.folder, listed.temporaries);
    const char* folder = listed.folder.c_str();
    if (opened.left_out > 0)
        std::fprintf(stderr, "morrowfell: %zu unreadable marks of the session file in %s were left out\n",
                     opened.left_out, folder);
    if (!opened.set_aside)
        std::fprintf(stderr, "morrowfell: the unreadable session file in %s could not be set aside: %s\n", folder,
                     opened.set_aside.error().c_str());
    else if (!opened.set_aside->empty())
        std::fprintf(stderr, "morrowfell: the unreadable session file in %s is kept as %s\n", folder,
                     opened.set_aside->c_str());
    if (!opened.rewritten)
        std::fprintf(stderr, "morrowfell: the readable marks of %s could not be written back: %s\n", folder,
                     opened.rewritten.error().c_str());
    return std::move(opened.session);
}

std::string open_result_json(const ListedFolder& listed, const Session& session) {
    // One buffer for the whole answer: a long listing is not copied again and
    // again while it grows.
    std::size_t size = 64 + listed.folder.size() + session_json_size_hint(session);
    for (const Photo& photo : listed.photos) size += photo_json_size_hint(photo);
    std::string out;
    out.reserve(size);
    out += "{\"folder\":";
    append_json_string(out, listed.folder);
    out += ",\"photos\":";
    write_photo_list_json(out, listed.photos);
    out += ",\"session\":";
    write_session_json(out, session);
    out += '}';
    return out;
}

CommandResult open_folder(fw::AppHandle& app, AppState& state, const std::string& folder, bool watch) {
    auto listed = list_folder(app, state, folder, watch);
    if (!listed) return std::unexpected(std::move(listed.error()));
    return open_result_json(*listed, folder_session(*listed));
}

CommandResult stop_watching(AppState& state) {
    // Photos still pending are announced all the same.
    std::lock_guard lock(state.mutex);
    state.watcher.reset();
    return std::string("null");
}

}  // namespace mf
