#pragma once
// Decoding one UTF-8 sequence, by the Unicode rules for well-formed bytes.

#include <cstddef>
#include <string_view>

namespace mf {

struct Utf8Sequence {
    char32_t code_point;  // 0 when ill-formed
    // Bytes of the well-formed sequence; when ill-formed, minus the length of
    // its maximal subpart (at least 1), the bytes one U+FFFD stands for.
    int length;
};

// The sequence starting at s[i] (i < s.size()). Overlong forms, surrogates,
// values above U+10FFFF and sequences cut short are ill-formed.
Utf8Sequence utf8_sequence_at(std::string_view s, std::size_t i);

// Whether every byte of `s` belongs to a well-formed sequence; reads the text
// in place (no copy), ASCII runs a word at a time.
bool is_well_formed_utf8(std::string_view s);

}  // namespace mf
