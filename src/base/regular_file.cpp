/*
 * Classifies what stands at a path without following it (lstat), walks link chains by hand one hop
 * at a time, builds the error text for a path holding something other than a regular file, and
 * tests whether a file opens for writing. follow_links relies on file_kind_at, so a walk that
 * reaches an unreadable name ends there as absent.
 */
#include "base/regular_file.hpp"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.hpp"
#include "base/os_error.hpp"

namespace mf {

FileKind kind_of_mode(unsigned mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISLNK(mode)) return FileKind::link;
    if (S_ISFIFO(mode)) return FileKind::fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
    if (S_ISDIR(mode)) return FileKind::folder;
    if (S_ISSOCK(mode)) return FileKind::socket;
    return FileKind::other;
}

FileKind file_kind_at(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return FileKind::absent;
    return kind_of_mode(st.st_mode);
}

LinkEnd follow_links(const std::string& path) {
    std::string current = path;
    // Forty hops at most, so a cycle of links ends the walk instead of spinning forever.
    for (int hop = 0; hop < 40; ++hop) {
        const FileKind kind = file_kind_at(current);
        if (kind != FileKind::link) return {current, kind};
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf);
        // readlink adds no terminator, and a result that fills the whole buffer may be cut short,
        // so the walk stops and reports the link itself.
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {current, FileKind::link};
        std::string next(buf, static_cast<std::size_t>(n));
        // A relative target is read from the link's own folder: "/a/b/link" pointing to "c"
        // becomes "/a/b/c". A link path with no slash leaves the target relative to the working
        // folder.
        if (next.front() != '/') {
            const auto slash = current.rfind('/');
            if (slash != std::string::npos) next.insert(0, current, 0, slash + 1);
        }
        current = std::move(next);
    }
    return {current, FileKind::link};  // a loop, or too deep: still a link
}

std::string not_regular_text(const std::string& path, FileKind kind) {
    const char* what = "not a regular file";
    switch (kind) {
        case FileKind::link: what = "a symbolic link, not a regular file"; break;
        case FileKind::fifo: what = "a FIFO, not a regular file"; break;
        case FileKind::device: what = "a device, not a regular file"; break;
        case FileKind::folder: what = "a folder, not a regular file"; break;
        case FileKind::socket: what = "a socket, not a regular file"; break;
        case FileKind::absent: what = "missing"; break;
        case FileKind::regular:
        case FileKind::other: break;
    }
    return path + ": " + what;
}

std::expected<void, std::string> check_writable_in_place(const std::string& path) {
    // O_NOFOLLOW makes the open fail on a link, O_NONBLOCK keeps a FIFO without a reader from
    // blocking, and O_NOCTTY keeps a terminal from becoming the controlling one.
    const Fd fd = open_fd(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!fd) return std::unexpected(os_error_text(errno));
    return {};
}

}  // namespace mf
