/*
 * Decodes a single UTF-8 sequence by the table of well-formed byte ranges, and checks whole texts
 * with it, skipping pure ASCII eight bytes at a time.
 */
#include "base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace mf {

Utf8Sequence utf8_sequence_at(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return {c, 1};
    int need;
    char32_t cp;
    // The second byte's range excludes overlongs, surrogates and values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead bytes C0, C1 and F5 to FF, and lone continuation bytes, fall to the else branch as one
    // ill-formed byte.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        // E0 A0 is the least three-byte form above U+07FF; ED 9F stops below the surrogates; F0 90
        // and F4 8F bound the four-byte range.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {0, -1};
    }
    for (int k = 1; k <= need; ++k) {
        const std::size_t at = i + static_cast<std::size_t>(k);
        // A cut-off sequence reports its maximal subpart: "E2 82" at the end of the text returns
        // length -2.
        if (at >= s.size()) return {0, -k};
        const unsigned char b = byte(at);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {0, -k};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1};
}

bool is_well_formed_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // A long ASCII run (most of a JSON text) is checked eight bytes at a time.
        if (s.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, sizeof word);
            // No byte has its high bit set, so all eight are ASCII; memcpy lets the read start at
            // any alignment.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const int n = utf8_sequence_at(s, i).length;
        if (n <= 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace mf
