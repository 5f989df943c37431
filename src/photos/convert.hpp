#pragma once
// Conversion of any decoded picture to 8-bit RGB, the encoder's input.

#include "photos/picture.hpp"

namespace mf {

// Grey is copied into the three channels, alpha dropped (not blended),
// 16-bit samples rounded to 8 bits.
Picture to_rgb8(Picture picture);

}  // namespace mf
