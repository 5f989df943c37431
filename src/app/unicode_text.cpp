/*
 * Case mapping, trimming and UTF-8 checks for UTF-8 text. Input that is all ASCII is mapped byte
 * by byte; anything else goes through ICU with the root locale, free of language-specific rules.
 * Trimming and validation share decode_at, a strict decoder that rejects overlongs, surrogates and
 * values above U+10FFFF.
 */
#include "app/unicode_text.hpp"

#include <algorithm>
#include <utility>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace mf {

namespace {

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code point of the well-formed sequence at s[i] and its length, or a
// length of 0 when the bytes there are ill-formed (overlongs, surrogates and
// values above U+10FFFF included).
std::pair<UChar32, int> decode_at(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return {c, 1};
    int need;
    UChar32 cp;
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        // E0 needs a second byte of A0 or more, or the value would fit in two bytes; ED stops at
        // 9F, which keeps out the surrogates D800 to DFFF.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would pass
        // U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {0, 0};
    }
    for (int k = 1; k <= need; ++k) {
        if (i + static_cast<std::size_t>(k) >= s.size()) return {0, 0};
        const unsigned char b = byte(i + static_cast<std::size_t>(k));
        // Only the first continuation byte has the narrowed range; the later ones take 80 to BF.
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {0, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1};
}

}  // namespace

std::string unicode_lower(std::string_view utf8) {
    std::string out;
    if (is_ascii(utf8)) {  // the common case: file names from cameras
        out.assign(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

std::string unicode_upper(std::string_view utf8) {
    std::string out;
    if (is_ascii(utf8)) {
        out.assign(utf8);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // Full case mapping can lengthen text (ß becomes SS), so the output is built anew rather than
    // mapped in place.
    u.toUpper(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

std::string_view trim_white_space(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        const auto [c, n] = decode_at(utf8, begin);
        // An ill-formed byte stops the trim just as a non-space does.
        if (n <= 0 || !u_isUWhiteSpace(c)) break;
        begin += static_cast<std::size_t>(n);
    }
    std::size_t end = utf8.size();
    while (end > begin) {
        // Step back to the start of the last sequence (at most 4 bytes).
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
        const auto [c, n] = decode_at(utf8, start);
        // The sequence must end exactly at `end`. For "a" then E3 80 80 (U+3000), start steps back
        // from 3 to 1 and decodes 3 bytes; 1 + 3 == 4, so end becomes 1.
        if (n <= 0 || start + static_cast<std::size_t>(n) != end || !u_isUWhiteSpace(c)) break;
        end = start;
    }
    return utf8.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const int n = decode_at(bytes, i).second;
        if (n <= 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace mf
