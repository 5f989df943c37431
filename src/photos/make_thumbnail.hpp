#pragma once
// The blocking thumbnail job: a cached, upright JPEG copy of a photo that fits
// within 480 x 960 pixels.

#include <expected>
#include <string>

namespace mf {

// Answers the thumbnail's path inside `thumb_folder`, or the failing step's text.
// Keeps no state between calls; safe on any thread.
std::expected<std::string, std::string> make_thumbnail(const std::string& path, const std::string& thumb_folder);

}  // namespace mf
