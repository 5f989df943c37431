#pragma once
// What a picture file says about itself before any pixel is decoded: its
// format, taken from the bytes rather than the name, and its pixel size from
// the JPEG frame header (SOFn) or the PNG IHDR chunk. Reading it costs a few
// small reads, however large the file.

#include <cstdint>

namespace mf {

enum class PictureFormat { none, jpeg, png };

struct PictureHeader {
    PictureFormat format = PictureFormat::none;
    // 0 when the header could not be found or read (a JPEG whose frame
    // header does not come within the first kPictureHeaderScanBytes, a PNG
    // without IHDR first), or when the file itself says 0.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A JPEG's frame header comes after its metadata segments (EXIF with its
// preview, colour profile, maker notes, extended XMP such as a phone's depth
// map), each at most 64 KiB: cameras put a few hundred KiB there, phones a
// few MiB. One small read per segment, so a few hundred at most.
inline constexpr std::uint64_t kPictureHeaderScanBytes = std::uint64_t{16} << 20;

// Reads the header of the open file `fd` of `size` bytes with positioned
// reads (the file offset is left alone).
PictureHeader read_picture_header(int fd, std::uint64_t size);

}  // namespace mf
