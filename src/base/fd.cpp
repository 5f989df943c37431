/*
 * Implements the owned descriptor, an open that is retried on EINTR, and a positioned read that
 * loops until done.
 */
#include "base/fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mf {

void Fd::reset(int fd) {
    if (fd_ >= 0) {
        const int saved = errno;  // a close in passing must not hide the error being reported
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

// The descriptor is released first, so the Fd holds nothing whatever close returns.
int Fd::close() { return ::close(release()); }

Fd open_fd(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return Fd(fd);
}

ReadAt read_at(int fd, std::uint64_t at, void* out, std::size_t n) {
    ReadAt r;
    auto* bytes = static_cast<unsigned char*>(out);
    while (r.got < n) {
        const ssize_t k = ::pread(fd, bytes + r.got, n - r.got, static_cast<off_t>(at + r.got));
        if (k < 0 && errno == EINTR) continue;
        // A failure records errno and keeps the bytes already read; a zero read is the end of the
        // file.
        if (k < 0) r.error = errno;
        if (k <= 0) break;
        r.got += static_cast<std::size_t>(k);
    }
    return r;
}

}  // namespace mf
