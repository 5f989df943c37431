#pragma once
// JPEG decoding with libjpeg-turbo: at a reduced scale in the DCT domain for
// thumbnails, or at full size (CMYK turned into RGB) as the general decoder.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "photos/decode_budget.hpp"
#include "photos/picture.hpp"

namespace mf {

inline constexpr char kJpegNoHeader[] = "JPEG sans en-tête";
inline constexpr char kJpegUnreadable[] = "JPEG illisible";

// Scale in eighths (1, 2, 4 or 8) for a 480 x 480 target: the smallest that
// still leaves at least 480 pixels on one side.
unsigned jpeg_scale_eighths(std::uint32_t width, std::uint32_t height);

// The decode for thumbnails: 8-bit grey or RGB at the reduced scale.
// `needs_full_decode` is set instead of a picture for CMYK/YCCK files, which
// go to the general decoder at full size.
struct ScaledJpeg {
    Picture picture;
    bool needs_full_decode = false;
};

// Reads the JPEG from `fd` (from its current position) through an 8 KiB buffer.
// Errors: the decoder's text; "JPEG sans en-tête" for a datastream without a
// frame; "JPEG illisible" when the image data ends before the picture does.
// `storage` is a buffer to decode into (its capacity is reused).
// `hold`, when given, is charged the output and coefficient bytes before they are taken.
std::expected<ScaledJpeg, std::string> decode_jpeg_scaled(int fd, std::vector<std::uint8_t> storage = {},
                                                          BudgetHold* hold = nullptr);

// Full-size decode: grey, RGB, or CMYK/YCCK converted to RGB (Adobe's inverted
// CMYK included).
std::expected<Picture, std::string> decode_jpeg_full(int fd, BudgetHold* hold = nullptr);

}  // namespace mf
