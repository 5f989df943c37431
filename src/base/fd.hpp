#pragma once
// An owned file descriptor: closed when it goes out of scope, moved, never
// copied. Opening and positioned reading that a signal does not cut short.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace mf {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes the one held, if any, and holds `fd`.
    void reset(int fd = -1);
    // Closes now and reports the result, as ::close does: a failed close can
    // be a lost write. An interrupted close has still closed (Linux).
    int close();

private:
    int fd_ = -1;
};

// ::open, tried again when a signal interrupts it (opening a FIFO or a slow
// device can wait); an invalid Fd with errno set on failure.
Fd open_fd(const std::string& path, int flags, mode_t mode = 0);

struct ReadAt {
    std::size_t got = 0;  // fewer than asked when the file ended or a read failed
    int error = 0;        // the failed read's errno; 0 when none failed
};

// Reads `n` bytes at offset `at` into `out` with ::pread (the file offset is
// left alone), read after read until they are all there, the file ends or a
// read fails; a read a signal interrupts is tried again.
ReadAt read_at(int fd, std::uint64_t at, void* out, std::size_t n);

}  // namespace mf
