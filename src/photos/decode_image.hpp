#pragma once
// The general image decoder: picks the format by the file's extension.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "photos/decode_budget.hpp"
#include "photos/picture.hpp"

namespace mf {

// The extension of the path's last component (trailing "/" and "." components
// ignored): the text after its last ".", unless the component is "..", the
// only "." is its first character, or the text is not valid UTF-8.
std::optional<std::string> path_extension(std::string_view path);

// Exactly "png", ASCII case ignored.
bool is_png_extension(std::string_view extension);

// Opens and decodes the whole file: PNG for png, JPEG (full size) for jpg and
// jpeg; any other extension is refused. Errors carry the failing step's text.
std::expected<Picture, std::string> decode_image_file(const std::string& path, BudgetHold* hold = nullptr);

}  // namespace mf
