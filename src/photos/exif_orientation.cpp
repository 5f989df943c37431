/*
 * Finds the EXIF Orientation value in the first bytes of a JPEG file. read_exif_orientation reads
 * once into a per-thread buffer. exif_orientation_in walks the marker segments to the first APP1
 * that begins with the Exif identifier, and orientation_in_tiff then reads the IFD0 entries in the
 * byte order the TIFF header names. Every failed check and every absent tag answers 1.
 */
#include "photos/exif_orientation.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "base/fd.hpp"

namespace mf {

namespace {

constexpr std::uint16_t kTypeLong = 4;

// Reads the bytes at and after `at` in the given order; callers check the bounds first.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at, ByteOrder order) {
    return order == ByteOrder::Little ? static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8))
                                      : static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at, ByteOrder order) {
    if (order == ByteOrder::Little) {
        return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
               (std::uint32_t{b[at + 3]} << 24);
    }
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

std::uint16_t orientation_in_tiff(std::span<const std::uint8_t> tiff) {
    const std::size_t t = tiff.size();
    if (t < 2) return 1;
    ByteOrder order;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        order = ByteOrder::Little;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        order = ByteOrder::Big;
    } else {
        return 1;
    }
    const auto ifd0 = read_ifd0_offset(tiff, order);
    if (!ifd0) return 1;
    // 64-bit arithmetic: an offset near 4 GiB must not wrap round.
    const std::uint64_t offset = *ifd0;
    // IFD0 is a 2-byte entry count followed by 12-byte entries: tag, type, count, value.
    if (offset + 2 > t) return 1;
    const std::uint16_t count = get16(tiff, offset, order);
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t e = offset + 2 + 12 * k;
        if (e + 2 > t) return 1;
        // 0x0112 is the Orientation tag; its value field starts 8 bytes into the entry.
        if (get16(tiff, e, order) == 0x0112) {
            // A LONG value fills the whole field; in big-endian data its
            // first two bytes are the upper half, so read it as 32 bits.
            if (e + 4 <= t && get16(tiff, e + 2, order) == kTypeLong) {
                if (e + 12 > t) return 1;
                const std::uint32_t value = get32(tiff, e + 8, order);
                // Values above 65535 become 0xFFFF, which is outside 1..8, the range
                // fit_thumbnail_oriented turns.
                return value > 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(value);
            }
            if (e + 10 > t) return 1;
            // Otherwise the value is the 16-bit SHORT in the first half of the value field.
            return get16(tiff, e + 8, order);
        }
    }
    return 1;
}

}  // namespace

// Bytes 4 to 7 of the TIFF header hold this offset, counted from the start of the header.
std::optional<std::uint32_t> read_ifd0_offset(std::span<const std::uint8_t> tiff, ByteOrder order) {
    if (tiff.size() < 8) return std::nullopt;
    return get32(tiff, 4, order);
}

std::uint16_t exif_orientation_in(std::span<const std::uint8_t> head) {
    const std::size_t n = head.size();
    if (n < 6 || head[0] != 0xFF || head[1] != 0xD8) return 1;
    std::size_t p = 2;
    for (;;) {
        if (head[p] != 0xFF) return 1;
        // Any number of fill bytes (FF) may stand before the marker code.
        std::size_t q = p + 1;
        while (q < n && head[q] == 0xFF) ++q;
        if (q + 3 > n) return 1;
        const std::uint8_t marker = head[q];
        const std::size_t length = (std::size_t{head[q + 1]} << 8) | head[q + 2];
        // SOS begins the entropy-coded data, so no EXIF block can follow it.
        if (marker == 0xDA) return 1;
        if (marker == 0xE1 && q + 9 <= n && std::memcmp(&head[q + 3], "Exif\0\0", 6) == 0) {
            // Skips the marker code, the two length bytes and the 6-byte identifier: with q = 3
            // and length 4096, the TIFF block runs from 12 to 4100, cut off at n.
            const std::size_t start = q + 9;
            const std::size_t end = std::min(q + 1 + length, n);
            if (end < start) return 1;
            return orientation_in_tiff(head.subspan(start, end - start));
        }
        // The length counts its own two bytes, so the next marker starts at q + 1 + length.
        p = q + 1 + length;
        if (p + 4 > n) return 1;
    }
}

std::uint16_t read_exif_orientation(const std::string& path) {
    // A NUL would cut the name short when it is handed to the system.
    if (path.find('\0') != std::string::npos) return 1;
    const Fd fd = open_fd(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!fd) return 1;
    // One buffer per thread, kept: a fresh 128 KiB block per photo would be
    // mapped and unmapped each time. Only the bytes read are ever looked at.
    thread_local std::unique_ptr<std::uint8_t[]> buf;
    if (!buf) buf.reset(new (std::nothrow) std::uint8_t[kExifReadWindow]());
    if (!buf) return 1;
    ssize_t got;
    do {
        // Retries only on EINTR; a single successful read, however short, is all that gets
        // examined.
        got = ::read(fd.get(), buf.get(), kExifReadWindow);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return 1;
    // An empty read gives a span under 6 bytes, which answers 1.
    return exif_orientation_in({buf.get(), static_cast<std::size_t>(got)});
}

}  // namespace mf
