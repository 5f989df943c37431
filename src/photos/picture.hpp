#pragma once
// A decoded picture: what the decoders produce and the pixel operations take.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mf {

enum class PixelFormat : std::uint8_t {
    Gray8,
    GrayAlpha8,
    Rgb8,
    Rgba8,
    Gray16,
    GrayAlpha16,
    Rgb16,
    Rgba16,
};

constexpr unsigned channel_count(PixelFormat f) {
    switch (f) {
        case PixelFormat::Gray8:
        case PixelFormat::Gray16: return 1;
        case PixelFormat::GrayAlpha8:
        case PixelFormat::GrayAlpha16: return 2;
        case PixelFormat::Rgb8:
        case PixelFormat::Rgb16: return 3;
        case PixelFormat::Rgba8:
        case PixelFormat::Rgba16: return 4;
    }
    return 0;
}

constexpr bool is_16bit(PixelFormat f) { return f >= PixelFormat::Gray16; }

// Rows top to bottom, no padding. 8-bit formats keep their samples in `px8`,
// 16-bit formats in `px16` (native byte order); the other vector stays empty.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat format = PixelFormat::Rgb8;
    std::vector<std::uint8_t> px8;
    std::vector<std::uint16_t> px16;

    std::size_t sample_count() const { return std::size_t{width} * height * channel_count(format); }
};

// Width x height x channels samples, zero-filled, in the vector the format uses.
Picture make_picture(std::uint32_t width, std::uint32_t height, PixelFormat format);

// Upper bound on the bytes of one decoded picture: larger images are refused
// before any pixel memory is taken (a hostile header must not exhaust memory).
inline constexpr std::size_t kMaxDecodedBytes = std::size_t{512} << 20;

// Bytes a picture of that size and format needs, saturating on overflow.
std::size_t decoded_bytes(std::uint64_t width, std::uint64_t height, unsigned bytes_per_pixel);

}  // namespace mf
