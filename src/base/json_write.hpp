#pragma once
// Compact JSON writing with fixed bytes: the escaping every answer, event
// payload and the session file share.

#include <cstdint>
#include <string>
#include <string_view>

namespace mf {

// Appends `s` as a JSON string literal. Quote and backslash are escaped,
// \b \t \n \f \r by letter, other controls below U+0020 as \u00xx (lower-case
// hex); everything else, '/' and U+007F included, as its UTF-8 bytes.
// Ill-formed UTF-8 sequences are written as U+FFFD.
void append_json_string(std::string& out, std::string_view s);
std::string json_string(std::string_view s);

// Replaces every ill-formed UTF-8 sequence by U+FFFD (maximal subparts, as
// lossy conversions commonly do).
std::string utf8_lossy(std::string_view bytes);

}  // namespace mf
