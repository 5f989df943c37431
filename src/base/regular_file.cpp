#include "base/regular_file.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/os_error.hpp"

namespace mf {

namespace {

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISLNK(mode)) return FileKind::link;
    if (S_ISFIFO(mode)) return FileKind::fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
    if (S_ISDIR(mode)) return FileKind::folder;
    if (S_ISSOCK(mode)) return FileKind::socket;
    return FileKind::other;
}

std::string too_large_text(std::size_t max_bytes) {
    return "larger than " + std::to_string(max_bytes >> 20) + " MiB, not read";
}

}  // namespace

FileKind file_kind_at(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return FileKind::absent;
    return kind_of(st.st_mode);
}

LinkEnd follow_links(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const FileKind kind = file_kind_at(current);
        if (kind != FileKind::link) return {current, kind};
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {current, FileKind::link};
        std::string next(buf, static_cast<std::size_t>(n));
        if (next.front() != '/') {
            const auto slash = current.rfind('/');
            if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    ::close(fd);
    return {};
}

std::expected<std::string, std::string> read_regular_file(const std::string& path, std::size_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // O_NOFOLLOW refuses a link with ELOOP: say what it is.
        if (err == ELOOP && file_kind_at(path) == FileKind::link) return std::unexpected(not_regular_text(path, FileKind::link));
        return std::unexpected(os_error_text(err));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::unexpected(os_error_text(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular_text(path, kind_of(st.st_mode)));
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return std::unexpected(path + ": " + too_large_text(max_bytes));

    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error_text(errno));
        }
        if (n == 0) break;
        // It may have grown since fstat.
        if (text.size() + static_cast<std::size_t>(n) > max_bytes)
            return std::unexpected(path + ": " + too_large_text(max_bytes));
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace mf
