#pragma once
// Text as it may stand in a sidecar: escaped for XML, and only characters
// XML 1.0 allows.

#include <string>
#include <string_view>

namespace mf::xmp {

// & first, then < > and the double quote; the apostrophe stays. What XML
// cannot hold is dropped first (xml_chars_only), so the result is always
// well-formed character data.
std::string xml_escape(std::string_view text);

// xml_escape for an attribute value between `quote`s: between apostrophes the
// apostrophe is escaped too.
std::string xml_escape_in(std::string_view text, char quote);

// `text` without what XML 1.0 cannot hold: control characters other than tab,
// line feed and carriage return, U+FFFE and U+FFFF, and bytes that are not UTF-8.
std::string xml_chars_only(std::string_view text);

// The caption a comment gives: XML characters only, White_Space trimmed at both ends.
std::string caption_text(std::string_view comment);

}  // namespace mf::xmp
