/*
 * A pull reader over borrowed JSON text whose only state is a position and a sticky failure flag;
 * each public call first skips white space through peek, then checks one token and advances past
 * it. scan_string and scan_number either decode into the caller's record or only validate when
 * given null, and skip_value reuses them with an explicit stack of open brackets instead of
 * recursion. The checked-text shortcuts find a string's end by quotes and solidi alone, so they
 * belong only on text already validated. The member and element helpers walk objects and arrays
 * one step at a time.
 */
#include "base/json_cursor.hpp"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <vector>

#include "base/json_plain.hpp"
#include "base/utf8.hpp"

namespace mf {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a byte that is not a hex digit, so code_unit can reject any of its four places by sign.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes one code point in one to four bytes chosen by its range; e.g. U+00E9 gives 0xC3 0xA9.
// scan_escape only passes values up to 0x10FFFF.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The double of a checked number token, read as in the "C" locale whatever
// the process's locale says the decimal point is.
double token_double(std::string_view token) {
    // Created on the first call and kept for the rest of the process.
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a NUL-terminated string, and the token is a view into the larger text.
    const std::string text(token);
    return ::strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

// Sets the sticky flag and returns false, so callers can write `return fail();`.
bool JsonCursor::fail() {
    failed_ = true;
    return false;
}

void JsonCursor::skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

char JsonCursor::peek() {
    skip_space();
    return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool JsonCursor::consume(char c) {
    // The bounds test keeps consume('\0') from succeeding at the end of the text, where peek also
    // reports '\0'.
    if (peek() != c || pos_ >= text_.size()) return false;
    ++pos_;
    return true;
}

bool JsonCursor::at_end() {
    skip_space();
    // The tree parser takes a NUL byte for the end of the text.
    return pos_ == text_.size() || text_[pos_] == '\0';
}

bool JsonCursor::read_string(std::string& out) {
    out.clear();
    if (peek() != '"') return fail();
    return scan_string(&out);
}

// After white space, at the opening quote. With `out` null the text is only checked.
bool JsonCursor::scan_string(std::string* out) {
    // Steps over the opening quote, so the first pending run starts at the string's first byte.
    ++pos_;
    const std::size_t n = text_.size();
    const char* data = text_.data();
    // Plain bytes and well-formed UTF-8 are appended in one piece when the
    // string or an escape ends them: most strings cost one append.
    std::size_t copied = pos_;
    for (;;) {
        // json_plain_end stops only at a quote, a solidus, a control byte, a non-ASCII byte or the
        // end, so only those reach the tests below.
        pos_ = json_plain_end(data, pos_, n);
        // Running out of text before the closing quote is an unterminated string.
        if (pos_ >= n) return fail();
        const auto c = static_cast<unsigned char>(data[pos_]);
        if (c == '"' || c == '\\') {
            if (out) out->append(data + copied, pos_ - copied);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // The escape decodes straight into out, and the next run starts after it.
            if (!scan_escape(out)) return false;
            copied = pos_;
        } else if (c < 0x20) {
            return fail();
        } else {
            // A byte of 0x80 or more starts a UTF-8 sequence; a non-positive length means it is
            // ill-formed, and a valid one stays in the pending run.
            const Utf8Sequence seq = utf8_sequence_at(text_, pos_);
            if (seq.length <= 0) return fail();
            pos_ += static_cast<std::size_t>(seq.length);
        }
    }
}

// At a reverse solidus inside a string.
bool JsonCursor::scan_escape(std::string* out) {
    // Reads four hex digits at `at` as one UTF-16 code unit, or -1 when the text ends first or a
    // digit is not hex; e.g. "00e9" gives 233.
    auto code_unit = [&](std::size_t at) -> int {
        if (at + 4 > text_.size()) return -1;
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int h = hex_value(text_[at + i]);
            if (h < 0) return -1;
            v = v * 16 + h;
        }
        return v;
    };
    // pos_ is at the solidus, and the escape letter must follow it.
    if (pos_ + 1 >= text_.size()) return fail();
    const char e = text_[pos_ + 1];
    char plain = 0;
    switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: return fail();
    }
    if (plain != 0) {
        if (out) *out += plain;
        pos_ += 2;
        return true;
    }
    const int first = code_unit(pos_ + 2);
    if (first < 0) return fail();
    // Six bytes: the solidus, the 'u' and four digits.
    pos_ += 6;
    char32_t cp = static_cast<char32_t>(first);
    if (first >= 0xDC00 && first <= 0xDFFF) return fail();  // a low surrogate alone
    if (first >= 0xD800 && first <= 0xDBFF) {
        // A high surrogate must be followed at once by an escaped low one.
        if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return fail();
        const int second = code_unit(pos_ + 2);
        // A -1 from bad digits is below 0xDC00, so this one test rejects both bad hex and a unit
        // that is not a low surrogate.
        if (second < 0xDC00 || second > 0xDFFF) return fail();
        pos_ += 6;
        cp = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (static_cast<char32_t>(second) - 0xDC00);
    }
    if (out) append_utf8(*out, cp);
    return true;
}

bool JsonCursor::literal(std::string_view word) {
    // Compares raw bytes at pos_ without skipping white space, so callers peek first; substr stops
    // at the end of the text, so a truncated word fails.
    if (text_.substr(pos_, word.size()) != word) return fail();
    pos_ += word.size();
    return true;
}

bool JsonCursor::read_bool(bool& out) {
    const char c = peek();
    if (c == 't' && literal("true")) {
        out = true;
        return true;
    }
    if (c == 'f' && literal("false")) {
        out = false;
        return true;
    }
    return fail();
}

bool JsonCursor::read_null() {
    if (peek() != 'n') return fail();
    return literal("null");
}

bool JsonCursor::read_number(Number& out) {
    const char c = peek();
    if (c != '-' && !is_digit(c)) return fail();
    return scan_number(&out);
}

// After white space, at '-' or a digit.
bool JsonCursor::scan_number(Number* out) {
    // Follows the JSON grammar: an optional minus, then either a single 0 or digits with no
    // leading zero, an optional fraction and an optional exponent. `integral` stays true only when
    // the last two are absent.
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= n || !is_digit(text_[pos_])) return fail();
    // A leading zero takes one digit only: "012" yields the token "0" and leaves the 1 unread.
    if (text_[pos_] == '0') {
        ++pos_;
    } else {
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    }
    bool integral = true;
    if (pos_ < n && text_[pos_] == '.') {
        integral = false;
        ++pos_;
        if (pos_ >= n || !is_digit(text_[pos_])) return fail();
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        integral = false;
        ++pos_;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ >= n || !is_digit(text_[pos_])) return fail();
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    }
    // The token is the exact text that was read, minus sign included; from_chars accepts a leading
    // minus only for the signed target.
    const std::string_view token = text_.substr(start, pos_ - start);
    Number number;
    if (integral) {
        const char* first = token.data();
        const char* last = token.data() + token.size();
        // from_chars fails on overflow, so e.g. 18446744073709551616 (2^64) or
        // -9223372036854775809 falls through to a double.
        if (negative) {
            if (std::from_chars(first, last, number.signed_int).ec == std::errc()) {
                number.kind = Number::Kind::signed_int;
                if (out) *out = number;
                return true;
            }
        } else if (std::from_chars(first, last, number.unsigned_int).ec == std::errc()) {
            number.kind = Number::Kind::unsigned_int;
            if (out) *out = number;
            return true;
        }
    }
    // A fraction, an exponent or an integer out of range: a double, which the
    // tree parser refuses when it does not fit.
    number.kind = Number::Kind::floating;
    number.floating = token_double(token);
    // A token such as 1e400 reads as infinity and fails here.
    if (!std::isfinite(number.floating)) return fail();
    if (out) *out = number;
    return true;
}

// SIZE_MAX as the bound leaves depth unlimited in practice.
bool JsonCursor::skip_value() { return skip_value(SIZE_MAX); }

bool JsonCursor::skip_value(std::size_t max_depth) {
    // Iterative: the nesting of a value is only bounded by its size.
    std::vector<char> open;  // '{' or '['
    for (;;) {
        const char c = peek();
        if (c == '{' || c == '[') {
            ++pos_;
            // The check comes after stepping past the bracket, and the stack holds the containers
            // already open. With max_depth 1, [] passes, but [[]] fails at the inner bracket.
            if (open.size() >= max_depth) return fail();
            const char close = c == '{' ? '}' : ']';
            // An empty container is a finished value that never touches the stack, so control
            // falls through to the closing loop below.
            if (consume(close)) {
                // empty container: a value done
            } else {
                open.push_back(c);
                // After '{', the first key and its colon are read here, so the next pass starts at
                // that member's value.
                if (c == '{' && (peek() != '"' || !scan_string(nullptr) || !consume(':'))) return fail();
                continue;
            }
        } else if (c == '"') {
            if (!scan_string(nullptr)) return false;
        } else if (c == 't') {
            if (!literal("true")) return false;
        } else if (c == 'f') {
            if (!literal("false")) return false;
        } else if (c == 'n') {
            if (!literal("null")) return false;
        } else if (c == '-' || is_digit(c)) {
            if (!scan_number(nullptr)) return false;
        } else {
            return fail();
        }
        // A value is done: close what it ends, or go on to the next member.
        for (;;) {
            if (open.empty()) return true;
            const char kind = open.back();
            // After a comma in an object, the next key and colon are read at once. A trailing
            // comma therefore fails: in {"a":1,} it fails here, and in [1,] it fails on the next
            // pass at ']'.
            if (consume(',')) {
                if (kind == '{' && (peek() != '"' || !scan_string(nullptr) || !consume(':'))) return fail();
                break;
            }
            // Otherwise only the matching closer is accepted. Popping it makes the whole container
            // a finished value, so the loop goes on to the enclosing container.
            if (!consume(kind == '{' ? '}' : ']')) return fail();
            open.pop_back();
        }
    }
}

// At the opening quote of a string in checked text; `escaped` tells whether
// it held a reverse solidus.
bool JsonCursor::skip_checked_string(bool& escaped) {
    const std::size_t n = text_.size();
    // Starts after the opening quote; each search jumps to the next byte that can end the string
    // or begin an escape.
    std::size_t at = pos_ + 1;
    escaped = false;
    for (;;) {
        at = json_quote_or_solidus(text_.data(), at, n);
        if (at >= n) return fail();
        if (text_[at] == '"') {
            pos_ = at + 1;
            return true;
        }
        escaped = true;
        at += 2;  // an escape: the byte after the solidus never ends the string
    }
}

bool JsonCursor::skip_checked_string() {
    bool escaped = false;
    return skip_checked_string(escaped);
}

bool JsonCursor::string_token(std::string_view& token, bool& escaped) {
    if (peek() != '"') return fail();
    const std::size_t start = pos_;
    if (!skip_checked_string(escaped)) return false;
    // The token runs from the opening quote through the closing one.
    token = text_.substr(start, pos_ - start);
    return true;
}

bool JsonCursor::skip_checked_value() {
    const char c = peek();
    if (c == '"') return skip_checked_string();
    if (c != '{' && c != '[') return skip_value();  // a number or a word: short
    // Counts brackets outside strings and returns just past the one that brings the count back to
    // zero. The first byte is always an opener, so the count starts at 1.
    std::size_t depth = 0;
    const std::size_t n = text_.size();
    while (pos_ < n) {
        switch (text_[pos_]) {
            case '"':
                if (!skip_checked_string()) return false;
                // Skips the ++pos_ below, because skip_checked_string already leaves pos_ past the
                // closing quote.
                continue;
            case '{':
            case '[': ++depth; break;
            case '}':
            case ']':
                if (--depth == 0) {
                    ++pos_;
                    return true;
                }
                break;
            default: break;
        }
        ++pos_;
    }
    // Running out of text before the outermost closer fails.
    return fail();
}

bool JsonCursor::member_key(std::string& key) {
    if (!read_string(key)) return false;
    // A key with no colon after it fails.
    if (!consume(':')) return fail();
    return true;
}

bool JsonCursor::first_member(bool& more, std::string& key) {
    // An immediate '}' means an empty object: no key is read and `more` is false.
    if (consume('}')) {
        more = false;
        return true;
    }
    more = true;
    return member_key(key);
}

bool JsonCursor::next_member(bool& more, std::string& key) {
    if (consume(',')) {
        more = true;
        return member_key(key);
    }
    if (!consume('}')) return fail();
    more = false;
    return true;
}

bool JsonCursor::first_element(bool& more) {
    // An immediate ']' means an empty array; otherwise the cursor stays at the first element for
    // the caller to read.
    more = !consume(']');
    return true;
}

bool JsonCursor::next_element(bool& more) {
    if (consume(',')) {
        more = true;
        return true;
    }
    // Anything other than a comma or ']' after an element fails.
    if (!consume(']')) return fail();
    more = false;
    return true;
}

}  // namespace mf
