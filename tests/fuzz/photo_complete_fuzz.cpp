// The completeness walk on arbitrary files. Beyond not crashing or reading
// out of bounds: the verdict is the same when asked again, and a file judged
// complete starts like a JPEG or a PNG.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "photos/photo_complete.hpp"

#include "memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memory_file("photo", data, size);
    if (fd < 0) return 0;
    const mf::Completeness first = mf::photo_completeness(fd, size);
    if (mf::photo_completeness(fd, size) != first) std::abort();
    if (first == mf::Completeness::complete) {
        const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
        const bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
        if (!jpeg && !png) std::abort();
    }
    ::close(fd);
    return 0;
}
