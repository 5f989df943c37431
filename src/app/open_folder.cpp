// The session folder commands: open_folder lists the photos, swaps the
// watcher and reads the session file; stop_watching drops the watcher.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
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
#include "app/records_json.hpp"
#include "app/session_file.hpp"
#include "base/json_write.hpp"
#include "base/os_error.hpp"
#include "photos/photo_file.hpp"

namespace mf {

namespace {

// The folder's photos in directory order. Only a folder that cannot be opened
// is an error; a failure while reading keeps what was found so far.
std::expected<std::vector<Photo>, std::string> scan_photo_entries(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return std::unexpected(os_error_text(errno));
    std::vector<Photo> photos;
    for (;;) {
        errno = 0;
        const dirent* ent = ::readdir(dir.get());
        if (!ent) break;
        std::string path = join_path(folder, ent->d_name);
        // The name test first: other entries cost no metadata query.
        if (!is_photo_path(path)) continue;
        if (auto photo = photo_from_path(path)) photos.push_back(std::move(*photo));
    }
    return photos;
}

// Oldest first; equal times by the names' bytes (std::string compares bytes
// as unsigned char, a prefix first).
bool photo_order(const Photo& a, const Photo& b) {
    if (a.mtime != b.mtime) return a.mtime < b.mtime;
    return a.name < b.name;
}

void drop_watcher(AppState& state) {
    std::lock_guard lock(state.mutex);
    state.watcher.reset();
}

}  // namespace

CommandResult open_folder(fw::AppHandle& app, AppState& state, const std::string& folder, bool watch) {
    // A NUL byte would make the system look up a shorter path: no such folder.
    struct stat st;
    if (folder.find('\0') != std::string::npos || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::unexpected("folder_missing");

    if (auto allowed = app.allow_directory(folder); !allowed) return std::unexpected(allowed.error());

    auto listed = scan_photo_entries(folder);
    if (!listed) return std::unexpected("folder_unreadable::" + listed.error());
    std::vector<Photo> photos = std::move(*listed);
    std::stable_sort(photos.begin(), photos.end(), photo_order);

    drop_watcher(state);

    if (watch) {
        std::vector<std::string> paths;
        paths.reserve(photos.size());
        for (const Photo& p : photos) paths.push_back(p.path);
        auto watcher = start_photo_watch(folder, app, std::make_shared<SeenPaths>(paths));
        if (!watcher) return std::unexpected(watcher.error());
        std::lock_guard lock(state.mutex);
        state.watcher = std::move(*watcher);
    }

    const Session session = read_session_file(folder);

    std::string out = "{\"folder\":";
    append_json_string(out, folder);
    out += ",\"photos\":[";
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (i) out += ',';
        write_photo_json(out, photos[i]);
    }
    out += "],\"session\":";
    write_session_json(out, session);
    out += '}';
    return out;
}

CommandResult stop_watching(AppState& state) {
    drop_watcher(state);
    return std::string("null");
}

}  // namespace mf
