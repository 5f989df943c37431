#pragma once
// PNG decoding with libpng: every colour type and depth, to grey, grey with
// alpha, RGB or RGBA at 8 or 16 bits.

#include <expected>
#include <string>

#include "photos/decode_budget.hpp"
#include "photos/picture.hpp"

namespace mf {

// Reads the PNG from `fd` (from its current position) through an 8 KiB buffer.
// Palette and low-bit grey are expanded to 8 bits, transparency becomes alpha.
// `hold`, when given, is charged the picture's bytes before they are taken.
std::expected<Picture, std::string> decode_png(int fd, BudgetHold* hold = nullptr);

}  // namespace mf
