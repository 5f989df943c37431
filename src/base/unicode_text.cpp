/*
 * Case-maps and trims UTF-8 text. Pure-ASCII input is mapped byte by byte; anything else goes
 * through ICU with the root locale, so the result does not depend on the user's language settings.
 * The trim decodes with utf8_sequence_at from both ends and stops at the first character that is
 * either not White_Space or not well formed.
 */
#include "base/unicode_text.hpp"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/utf8.hpp"

namespace mf {

namespace {

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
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
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    u.toUpper(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

std::string_view trim_white_space(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        const auto [c, n] = utf8_sequence_at(utf8, begin);
        // An ill-formed byte stops the scan, so it and everything after it stay.
        if (n <= 0 || !u_isUWhiteSpace(static_cast<UChar32>(c))) break;
        begin += static_cast<std::size_t>(n);
    }
    std::size_t end = utf8.size();
    while (end > begin) {
        // Step back to the start of the last sequence (at most 4 bytes).
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
        const auto [c, n] = utf8_sequence_at(utf8, start);
        // The decoded sequence must end exactly at end; otherwise the tail is a stray or cut-off
        // sequence and is kept.
        if (n <= 0 || start + static_cast<std::size_t>(n) != end || !u_isUWhiteSpace(static_cast<UChar32>(c))) break;
        end = start;
    }
    return utf8.substr(begin, end - begin);
}

}  // namespace mf
