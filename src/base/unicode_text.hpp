#pragma once
// Unicode text rules shared by the hand-off exports: the default (locale
// independent) full case mappings and the White_Space trim (ICU's property:
// the one White_Space of the program).

#include <string>
#include <string_view>

namespace mf {

// Full default lower-case mapping, final sigma included (ΣΑΣ -> σας).
std::string unicode_lower(std::string_view utf8);
// Full default upper-case mapping (ß -> SS).
std::string unicode_upper(std::string_view utf8);

// Removes characters with the White_Space property at both ends; inner ones stay.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace mf
