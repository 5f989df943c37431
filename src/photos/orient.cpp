/*
 * Turns a picture upright by copying each output pixel from the input pixel that a small
 * coordinate map names. Every public rotation or mirror hands transform a lambda from output to
 * input coordinates. transform allocates the output, swapping width and height for quarter turns,
 * and picks the remap instance whose sample type and channel count match the pixel format.
 * apply_exif_orientation picks one of these operations, or a rotation followed by a mirror, from
 * the EXIF value.
 */
#include "photos/orient.hpp"

#include <algorithm>
#include <cstring>

namespace mf {

namespace {

// Gives the vector that holds samples of type T: px8 for one-byte samples, px16 otherwise, the
// same split make_picture uses.
template <typename T>
std::vector<T>& samples(Picture& p) {
    if constexpr (sizeof(T) == 1)
        return p.px8;
    else
        return p.px16;
}
template <typename T>
const std::vector<T>& samples(const Picture& p) {
    if constexpr (sizeof(T) == 1)
        return p.px8;
    else
        return p.px16;
}

// Output pixel (x, y) of an out_w x out_h picture takes input pixel src(x, y).
// Walks the output in square tiles so that a quarter turn reads and writes
// cache lines it has just touched, not one line per pixel.
template <typename T, unsigned C, typename Map>
void remap(const Picture& in, Picture& out, Map src) {
    constexpr std::uint32_t kTile = 32;
    const T* s = samples<T>(in).data();
    T* d = samples<T>(out).data();
    const std::size_t in_w = in.width;
    for (std::uint32_t ty = 0; ty < out.height; ty += kTile) {
        const std::uint32_t y_end = std::min(out.height, ty + kTile);
        for (std::uint32_t tx = 0; tx < out.width; tx += kTile) {
            const std::uint32_t x_end = std::min(out.width, tx + kTile);
            for (std::uint32_t y = ty; y < y_end; ++y) {
                // Offsets are formed in size_t, so y times width times channels cannot wrap at 32
                // bits on large pictures.
                T* row = d + std::size_t{y} * out.width * C;
                for (std::uint32_t x = tx; x < x_end; ++x) {
                    const auto [sx, sy] = src(x, y);
                    // Copies one pixel's C samples; the source index uses the input width, which
                    // differs from the output width after a quarter turn.
                    std::memcpy(row + std::size_t{x} * C, s + (std::size_t{sy} * in_w + sx) * C, sizeof(T) * C);
                }
            }
        }
    }
}

template <typename Map>
Picture transform(const Picture& in, bool swap_sides, Map src) {
    // A quarter turn makes a 4 x 2 input a 2 x 4 output; rotate180 and the flips keep the size.
    Picture out =
        swap_sides ? make_picture(in.height, in.width, in.format) : make_picture(in.width, in.height, in.format);
    switch (in.format) {
        case PixelFormat::Gray8: remap<std::uint8_t, 1>(in, out, src); break;
        case PixelFormat::GrayAlpha8: remap<std::uint8_t, 2>(in, out, src); break;
        case PixelFormat::Rgb8: remap<std::uint8_t, 3>(in, out, src); break;
        case PixelFormat::Rgba8: remap<std::uint8_t, 4>(in, out, src); break;
        case PixelFormat::Gray16: remap<std::uint16_t, 1>(in, out, src); break;
        case PixelFormat::GrayAlpha16: remap<std::uint16_t, 2>(in, out, src); break;
        case PixelFormat::Rgb16: remap<std::uint16_t, 3>(in, out, src); break;
        case PixelFormat::Rgba16: remap<std::uint16_t, 4>(in, out, src); break;
    }
    return out;
}

struct XY {
    std::uint32_t x, y;
};

}  // namespace

Picture rotate90(const Picture& in) {
    // Clockwise: the output's top row is the input's left column, read bottom up.
    const std::uint32_t h = in.height;
    return transform(in, true, [h](std::uint32_t x, std::uint32_t y) { return XY{y, h - 1 - x}; });
}

Picture rotate180(const Picture& in) {
    const std::uint32_t w = in.width, h = in.height;
    return transform(in, false, [w, h](std::uint32_t x, std::uint32_t y) { return XY{w - 1 - x, h - 1 - y}; });
}

Picture rotate270(const Picture& in) {
    const std::uint32_t w = in.width;
    return transform(in, true, [w](std::uint32_t x, std::uint32_t y) { return XY{w - 1 - y, x}; });
}

Picture flip_horizontal(const Picture& in) {
    const std::uint32_t w = in.width;
    return transform(in, false, [w](std::uint32_t x, std::uint32_t y) { return XY{w - 1 - x, y}; });
}

Picture flip_vertical(const Picture& in) {
    const std::uint32_t h = in.height;
    return transform(in, false, [h](std::uint32_t x, std::uint32_t y) { return XY{x, h - 1 - y}; });
}

Picture apply_exif_orientation(Picture picture, std::uint16_t orientation) {
    switch (orientation) {
        case 2: return flip_horizontal(picture);
        case 3: return rotate180(picture);
        case 4: return flip_vertical(picture);
        // Rotating 90 then mirroring sends output (x, y) to input (y, x), a transpose; in case 7
        // the pair sends it to (w - 1 - y, h - 1 - x).
        case 5: return flip_horizontal(rotate90(picture));
        case 6: return rotate90(picture);
        case 7: return flip_horizontal(rotate270(picture));
        case 8: return rotate270(picture);
        // The by-value parameter is returned as it is, so an unknown value costs no pixel copy.
        default: return picture;
    }
}

}  // namespace mf
