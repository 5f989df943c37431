/*
 * Creates zero-filled pictures in the vector their format uses, and sizes decoded images without
 * overflow.
 */
#include "photos/picture.hpp"

#include <limits>

namespace mf {

Picture make_picture(std::uint32_t width, std::uint32_t height, PixelFormat format) {
    Picture p;
    p.width = width;
    p.height = height;
    p.format = format;
    if (is_16bit(format)) {
        p.px16.resize(p.sample_count());
    } else {
        p.px8.resize(p.sample_count());
    }
    return p;
}

std::size_t decoded_bytes(std::uint64_t width, std::uint64_t height, unsigned bytes_per_pixel) {
    constexpr auto kMax = std::numeric_limits<std::size_t>::max();
    if (width == 0 || height == 0 || bytes_per_pixel == 0) return 0;
    // Saturates to the maximum instead of wrapping, so a caller's limit check still refuses the
    // image; a zero factor gives 0 above.
    if (width > kMax / height) return kMax;
    const std::uint64_t pixels = width * height;
    if (pixels > kMax / bytes_per_pixel) return kMax;
    return static_cast<std::size_t>(pixels * bytes_per_pixel);
}

}  // namespace mf
