/*
 * Converts a Picture in any of its eight pixel formats into an 8-bit RGB picture. to_rgb8 picks a
 * convert instantiation by sample type and channel count. convert walks the pixels, repeating grey
 * into all three channels or taking the first three colour samples, and to8 narrows each sample to
 * 8 bits.
 */
#include "photos/convert.hpp"

namespace mf {

namespace {

inline std::uint8_t to8(std::uint8_t v) { return v; }
// Rounds to the nearest 8-bit value: 65535 gives 65663 / 257 = 255, and 32896 gives 33024 / 257 =
// 128.
inline std::uint8_t to8(std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); }

template <typename T, unsigned C>
void convert(const std::vector<T>& src, std::size_t pixels, std::vector<std::uint8_t>& dst) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const T* s = src.data() + i * C;
        std::uint8_t* d = dst.data() + i * 3;
        // One or two channels mean grey, with or without alpha. The second sample, alpha, is never
        // read.
        if constexpr (C <= 2) {
            d[0] = d[1] = d[2] = to8(s[0]);
        } else {
            d[0] = to8(s[0]);
            d[1] = to8(s[1]);
            d[2] = to8(s[2]);
        }
    }
}

}  // namespace

Picture to_rgb8(Picture picture) {
    // A picture already in Rgb8 is returned as it is, with no conversion.
    if (picture.format == PixelFormat::Rgb8) return picture;
    Picture out = make_picture(picture.width, picture.height, PixelFormat::Rgb8);
    const std::size_t n = std::size_t{picture.width} * picture.height;
    switch (picture.format) {
        // Each source picture carries its samples in px8 or px16 according to its format, and
        // convert reads n times C samples from that vector.
        case PixelFormat::Gray8: convert<std::uint8_t, 1>(picture.px8, n, out.px8); break;
        case PixelFormat::GrayAlpha8: convert<std::uint8_t, 2>(picture.px8, n, out.px8); break;
        case PixelFormat::Rgb8: break;
        case PixelFormat::Rgba8: convert<std::uint8_t, 4>(picture.px8, n, out.px8); break;
        case PixelFormat::Gray16: convert<std::uint16_t, 1>(picture.px16, n, out.px8); break;
        case PixelFormat::GrayAlpha16: convert<std::uint16_t, 2>(picture.px16, n, out.px8); break;
        case PixelFormat::Rgb16: convert<std::uint16_t, 3>(picture.px16, n, out.px8); break;
        case PixelFormat::Rgba16: convert<std::uint16_t, 4>(picture.px16, n, out.px8); break;
    }
    return out;
}

}  // namespace mf
