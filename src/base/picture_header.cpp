#include "base/picture_header.hpp"

#include <cstddef>
#include <string_view>

#include "base/fd.hpp"

namespace mf {

namespace {

// Exactly `n` bytes at `at`, or false.
bool read_exactly(int fd, std::uint64_t at, unsigned char* out, std::size_t n) {
    return read_at(fd, at, out, n).got == n;
}

std::uint32_t be16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

std::uint32_t be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }

// SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool is_frame_header(unsigned char code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Marker segments from just after SOI, each skipped by its length, until the
// frame header. A scan, an end of image or anything that is not a marker
// before it means there is no size to read.
void read_jpeg_size(int fd, std::uint64_t size, PictureHeader& out) {
    const std::uint64_t limit = size < kPictureHeaderScanBytes ? size : kPictureHeaderScanBytes;
    std::uint64_t pos = 2;
    unsigned char m[9];
    while (pos + 4 <= limit) {
        if (!read_exactly(fd, pos, m, 4) || m[0] != 0xFF) return;
        const unsigned char code = m[1];
        if (code == 0xFF) {  // a fill byte before the marker's code
            ++pos;
            continue;
        }
        if (is_frame_header(code)) {
            // FF Cn, length, sample precision, lines (height), samples per line (width).
            if (!read_exactly(fd, pos, m, 9)) return;
            out.height = be16(m + 5);
            out.width = be16(m + 7);
            return;
        }
        if (code == 0xD8 || code == 0xD9 || code == 0xDA || code == 0x00) return;
        if ((code >= 0xD0 && code <= 0xD7) || code == 0x01) {  // markers without a length
            pos += 2;
            continue;
        }
        const std::uint32_t length = be16(m + 2);
        if (length < 2) return;
        pos += 2 + length;
    }
}

// The IHDR chunk must come first: length 13, type, width, height.
void read_png_size(int fd, PictureHeader& out) {
    unsigned char c[16];
    if (!read_exactly(fd, 8, c, sizeof c)) return;
    if (be32(c) != 13 || std::string_view(reinterpret_cast<const char*>(c + 4), 4) != "IHDR") return;
    out.width = be32(c + 8);
    out.height = be32(c + 12);
}

// The format the first bytes start with; none when neither JPEG nor PNG.
PictureFormat picture_format_of(std::string_view head) {
    if (head.starts_with("\xFF\xD8\xFF")) return PictureFormat::jpeg;
    if (head.starts_with("\x89PNG\r\n\x1A\n")) return PictureFormat::png;
    return PictureFormat::none;
}

}  // namespace

PictureHeader read_picture_header(int fd, std::uint64_t size) {
    PictureHeader out;
    unsigned char head[8];
    const std::size_t want = size < sizeof head ? static_cast<std::size_t>(size) : sizeof head;
    if (!read_exactly(fd, 0, head, want)) return out;
    out.format = picture_format_of(std::string_view(reinterpret_cast<const char*>(head), want));
    if (out.format == PictureFormat::jpeg) read_jpeg_size(fd, size, out);
    if (out.format == PictureFormat::png) read_png_size(fd, out);
    return out;
}

}  // namespace mf
