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

int Fd::close() { return ::close(release()); }

Fd open_fd(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return Fd(fd);
}

}  // namespace mf
