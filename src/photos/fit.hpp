#pragma once
// Shrinking a picture into the 480 x 960 thumbnail box by area averaging.

#include <cstdint>
#include <utility>

#include "photos/picture.hpp"

namespace mf {

inline constexpr std::uint32_t kThumbMaxWidth = 480;
inline constexpr std::uint32_t kThumbMaxHeight = 960;

// The size a w x h picture is reduced to (w > 480).
std::pair<std::uint32_t, std::uint32_t> fit_size(std::uint32_t w, std::uint32_t h);

// Area average of `in` at `new_w` x `new_h`; keeps the pixel format.
Picture area_average(const Picture& in, std::uint32_t new_w, std::uint32_t new_h);

// For a picture wider than 480: the picture fitted within 480 x 960.
Picture fit_thumbnail(const Picture& in);

// The same pixels as fit_thumbnail(apply_exif_orientation(in, orientation)),
// for an upright width over 480, without turning the large picture first:
// the windows are taken in upright coordinates and read from the source.
Picture fit_thumbnail_oriented(const Picture& in, std::uint16_t orientation);

}  // namespace mf
