// The EXIF orientation reader on arbitrary file heads. Beyond not crashing or
// reading out of bounds: reading the bytes as a file (one read of at most
// 128 KiB) gives the same value as reading them from memory.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "photos/exif_orientation.hpp"

#include "memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t window = size < mf::kExifReadWindow ? size : mf::kExifReadWindow;
    const std::uint16_t in_memory = mf::exif_orientation_in({data, window});

    const int fd = memory_file("exif", data, size);
    if (fd < 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == size) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (mf::read_exif_orientation(path) != in_memory) std::abort();
    }
    ::close(fd);

    // IFD0 offset on the same bytes taken as a TIFF block, both byte orders.
    for (auto order : {mf::ByteOrder::Little, mf::ByteOrder::Big}) {
        const auto offset = mf::read_ifd0_offset({data, size}, order);
        if (offset.has_value() != (size >= 8)) std::abort();
    }
    return 0;
}
