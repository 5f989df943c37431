#pragma once
// Turning a decoded picture upright by its EXIF orientation value.

#include <cstdint>

#include "photos/picture.hpp"

namespace mf {

// Clockwise rotations and mirrors, on every pixel format.
Picture rotate90(const Picture& in);
Picture rotate180(const Picture& in);
Picture rotate270(const Picture& in);
Picture flip_horizontal(const Picture& in);
Picture flip_vertical(const Picture& in);

// 2 mirror, 3 rotate 180, 4 flip, 5 rotate 90 + mirror, 6 rotate 90,
// 7 rotate 270 + mirror, 8 rotate 270; any other value leaves it unchanged.
Picture apply_exif_orientation(Picture picture, std::uint16_t orientation);

}  // namespace mf
