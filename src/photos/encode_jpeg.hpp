#pragma once
// The thumbnail encoder: baseline JPEG, quality 75, 4:4:4, JFIF 1.02 with
// density unit 0, standard tables, no other metadata.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "photos/picture.hpp"

namespace mf {

// `rgb` must be Rgb8. Segments: SOI, APP0 (JFIF), SOF0, DQT, DHT, SOS, data, EOI.
std::expected<std::vector<std::uint8_t>, std::string> encode_thumbnail_jpeg(const Picture& rgb);

}  // namespace mf
