#pragma once
// The fuzz input as a file: the decoders and readers under test take a
// descriptor or a path, not a buffer.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// A memory-backed file holding as much of the bytes as could be written,
// positioned at its start; -1 when no such file can be made.
inline int memory_file(const char* name, const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}
