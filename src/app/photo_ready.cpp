#include "app/photo_ready.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "app/records_json.hpp"
#include "base/json_write.hpp"
#include "base/path_name.hpp"
#include "photos/photo_file.hpp"

namespace mf {

namespace {

// The extension after the last dot, lower-cased in ASCII; empty when there is none.
std::string ascii_lower_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Component-wise form: no empty or "." components, root kept.
std::string path_key(std::string_view path) {
    std::string key;
    if (!path.empty() && path.front() == '/') key = "/";
    std::size_t i = 0;
    bool first = true;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        if (!part.empty() && part != ".") {
            if (!first) key += '/';
            key += part;
            first = false;
        }
        i = j + 1;
    }
    return key;
}

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "morrowfell: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

using Clock = std::chrono::steady_clock;

// Whether the file's last bytes hold the end marker of its format. Any
// failure to open, seek or read counts as "not recognised".
bool has_end_marker(const std::string& path, std::uint64_t size) {
    const bool png = ascii_lower_extension(last_component(path)) == "png";
    std::size_t n;
    if (png) {
        if (size < 12) return false;
        n = 12;
    } else {
        if (size < 2) return false;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(size, 64));
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char tail[64];
    std::size_t got = 0;
    const off_t offset = static_cast<off_t>(size - n);
    while (got < n) {
        ssize_t r = ::pread(fd, tail + got, n - got, offset + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    if (got < n) return false;
    if (png) return std::memcmp(tail + 4, "IEND", 4) == 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (tail[i] == 0xFF && tail[i + 1] == 0xD9) return true;
    return false;
}

}  // namespace

bool is_photo_path(std::string_view path) {
    const std::string_view name = last_component(path);
    if (name.empty()) return false;
    if (utf8_lossy(name) != name) return false;
    if (name.front() == '.') return false;
    const std::string ext = ascii_lower_extension(name);
    return ext == "jpg" || ext == "png" || ext == "jpeg";
}

SeenPaths::SeenPaths(const std::vector<std::string>& paths) {
    for (const auto& p : paths) keys_.insert(path_key(p));
}

bool SeenPaths::insert(std::string_view path) {
    std::string key = path_key(path);
    std::lock_guard lock(mutex_);
    return keys_.insert(std::move(key)).second;
}

void SeenPaths::erase(std::string_view path) {
    std::string key = path_key(path);
    std::lock_guard lock(mutex_);
    keys_.erase(key);
}

bool SeenPaths::contains(std::string_view path) const {
    std::string key = path_key(path);
    std::lock_guard lock(mutex_);
    return keys_.count(key) != 0;
}

std::size_t SeenPaths::size() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

Pacing real_pacing() {
    // sleep_for resumes after a signal for the time that remains.
    return Pacing{[] { return Clock::now(); }, [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }};
}

void wait_for_complete_photo(const std::string& path, fw::AppHandle& app, const std::shared_ptr<SeenPaths>& seen,
                             const Pacing& pacing) {
    const Clock::time_point start = pacing.now();
    std::optional<std::uint64_t> previous_size;
    bool stable = false;  // whether stable_since holds an instant
    Clock::time_point stable_since{};
    for (;;) {
        if (pacing.now() - start >= kReadyTimeLimit) break;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) break;
        const auto size = static_cast<std::uint64_t>(st.st_size);
        const bool steady = previous_size && *previous_size == size && size != 0;
        if (!steady) {
            stable = false;
        } else {
            if (!stable) {
                stable = true;
                stable_since = pacing.now();
            }
            bool ready = has_end_marker(path, size);
            if (!ready) ready = pacing.now() - stable_since > kStablePeriod;
            if (ready) {
                // The path stays seen whether or not a record comes back.
                if (auto photo = photo_from_path(path)) {
                    std::string payload;
                    write_photo_json(payload, *photo);
                    app.emit("photo-added", std::move(payload));
                }
                return;
            }
        }
        previous_size = size;
        pacing.sleep(kPollInterval);
    }
    // Given up: a later notification for the path starts over.
    seen->erase(path);
}

void on_watch_event(const WatchNotification& notification, fw::AppHandle& app,
                    const std::shared_ptr<SeenPaths>& seen, const Pacing& pacing) {
    if (!notification) return;
    if (notification->kind != WatchKind::create && notification->kind != WatchKind::modify) return;
    for (const std::string& path : notification->paths) {
        if (!is_photo_path(path)) continue;
        if (!seen->insert(path)) continue;
        try {
            std::thread([path, &app, seen, pacing] {
                ::pthread_setname_np(::pthread_self(), "photo-wait");
                wait_for_complete_photo(path, app, seen, pacing);
            }).detach();
        } catch (const std::system_error& e) {
            std::string msg = std::string("cannot start a photo thread: ") + e.what();
            fatal(msg.c_str());
        }
    }
}

std::string watch_error(std::string_view text) {
    std::string out = "watch::";
    out += text;
    return out;
}

std::expected<std::unique_ptr<FolderWatcher>, std::string> start_photo_watch(const std::string& folder,
                                                                             fw::AppHandle& app,
                                                                             std::shared_ptr<SeenPaths> seen,
                                                                             Pacing pacing) {
    auto watcher = FolderWatcher::start(
        folder, [&app, seen = std::move(seen), pacing = std::move(pacing)](const WatchNotification& n) {
            on_watch_event(n, app, seen, pacing);
        });
    if (!watcher) return std::unexpected(watch_error(watcher.error()));
    return std::move(*watcher);
}

}  // namespace mf
