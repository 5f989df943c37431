#include "app/folder_watcher.hpp"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "base/dir.hpp"
#include "base/fatal.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"

namespace mf {

namespace {

// Everything that changes an entry's content, metadata or name. A rename
// shows up as IN_MOVED_FROM / IN_MOVED_TO, both reported as modifications.
// The folder's own removal or move ends its watch (IN_IGNORED and IN_UNMOUNT
// come unasked).
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// How often a folder that went away is looked for at its path.
constexpr int kLookAgainMs = 1000;

[[noreturn]] void watcher_fault(const char* what, int errnum) {
    fatal(std::string("morrowfell: folder watcher: ") + what + ": " + os_error_text(errnum));
}

WatchKind kind_of(std::uint32_t mask) {
    if (mask & IN_CREATE) return WatchKind::create;
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO)) return WatchKind::modify;
    if (mask & IN_DELETE) return WatchKind::remove;
    return WatchKind::other;
}

}  // namespace

std::expected<std::unique_ptr<FolderWatcher>, std::string> FolderWatcher::start(const std::string& folder,
                                                                                WatchHandler handler) {
    Fd in(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!in) return std::unexpected("inotify_init1: " + os_error_text(errno));
    const int watch = ::inotify_add_watch(in.get(), folder.c_str(), kWatchMask);
    if (watch < 0) return std::unexpected("inotify_add_watch: " + os_error_text(errno));
    Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return std::unexpected("eventfd: " + os_error_text(errno));

    std::unique_ptr<FolderWatcher> watcher(
        new FolderWatcher(folder, std::move(handler), std::move(in), watch, std::move(wake)));
    try {
        watcher->thread_ = std::thread([w = watcher.get()] { w->run(); });
    } catch (const std::system_error& e) {
        return std::unexpected(std::string("thread: ") + e.what());
    }
    return watcher;
}

FolderWatcher::FolderWatcher(std::string folder, WatchHandler handler, Fd inotify_fd, int watch, Fd wake_fd)
    : folder_(std::move(folder)),
      handler_(std::move(handler)),
      inotify_fd_(std::move(inotify_fd)),
      watch_(watch),
      wake_fd_(std::move(wake_fd)) {}

FolderWatcher::~FolderWatcher() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        ssize_t n;
        do {
            n = ::write(wake_fd_.get(), &one, sizeof one);
        } while (n < 0 && errno == EINTR);
        // EAGAIN means the counter is already non-zero: the thread is woken anyway.
        if (n < 0 && errno != EAGAIN) watcher_fault("eventfd write", errno);
        thread_.join();
    }
}

void FolderWatcher::run() {
    deliver_listing(WatchKind::present);
    // Aligned for struct inotify_event; space for many events per read.
    alignas(struct inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotify_fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    for (;;) {
        int r = ::poll(fds, 2, watch_ < 0 ? kLookAgainMs : -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            watcher_fault("poll", errno);
        }
        if (fds[1].revents) return;
        if (r == 0) {
            watch_again();
            continue;
        }
        if (!(fds[0].revents & POLLIN)) continue;
        for (;;) {
            ssize_t len = ::read(inotify_fd_.get(), buffer, sizeof buffer);
            if (len < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) break;
                handler_(std::unexpected("read: " + os_error_text(errno)));
                break;
            }
            for (char* p = buffer; p < buffer + len;) {
                auto* ev = reinterpret_cast<struct inotify_event*>(p);
                p += sizeof(struct inotify_event) + ev->len;
                if (ev->mask & IN_Q_OVERFLOW) {
                    // Events were lost: report every entry present now and let
                    // the handler pick those it has not seen.
                    if (watch_ >= 0) deliver_listing(WatchKind::modify);
                    continue;
                }
                // What is left of a watch that ended: its folder is not at the path.
                if (ev->wd != watch_ || watch_ < 0) continue;
                if (ev->mask & kFolderGone) {
                    lose_folder();
                    continue;
                }
                // Nameless events concern the folder itself, not its entries.
                if (ev->len == 0) continue;
                WatchEvent out;
                out.kind = kind_of(ev->mask);
                out.paths.push_back(join_path(folder_, ev->name));
                handler_(out);
            }
        }
    }
}

void FolderWatcher::lose_folder() {
    // A folder moved away is still watched where it went: its events would
    // name entries that are no longer at our path. A removed one's watch is
    // gone already (the call then fails harmlessly).
    ::inotify_rm_watch(inotify_fd_.get(), watch_);
    watch_ = -1;
    watch_again();  // moved away and straight back, or replaced at once
}

void FolderWatcher::watch_again() {
    const int watch = ::inotify_add_watch(inotify_fd_.get(), folder_.c_str(), kWatchMask);
    if (watch < 0) return;  // nothing there yet, or not a folder: look again later
    watch_ = watch;
    // Watched before listed: an entry made meanwhile is reported, listed, or both.
    deliver_listing(WatchKind::back);
}

void FolderWatcher::deliver_listing(WatchKind kind) {
    const Dir dir = open_dir(folder_);
    if (!dir) {
        handler_(std::unexpected("listing: " + os_error_text(errno)));
        return;
    }
    WatchEvent out;
    out.kind = kind;
    for (;;) {
        errno = 0;
        dirent* ent = ::readdir(dir.get());
        if (!ent) break;
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) continue;
        out.paths.push_back(join_path(folder_, ent->d_name));
    }
    const int err = errno;
    handler_(out);
    if (err) handler_(std::unexpected("listing: " + os_error_text(err)));
}

}  // namespace mf
