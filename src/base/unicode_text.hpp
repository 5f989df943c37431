#pragma once
// Unicode text rules shared by the hand-off exports: the default (locale
// independent) full case mappings, the White_Space trim and UTF-8 checking.

#include <string>
#include <string_view>

namespace mf {

// Full default lower-case mapping, final sigma included (ΣΑΣ -> σας).
std::string unicode_lower(std::string_view utf8);
// Full default upper-case mapping (ß -> SS).
std::string unicode_upper(std::string_view utf8);

// Removes characters with the White_Space property at both ends; inner ones stay.
std::string_view trim_white_space(std::string_view utf8);

bool is_valid_utf8(std::string_view bytes);

}  // namespace mf
