/*
 * Writes text as JSON string literals and repairs byte strings into well-formed UTF-8. Both jobs
 * walk the input with utf8_sequence, which measures one UTF-8 sequence, and put kReplacement in
 * place of each ill-formed part, so ill-formed bytes never reach the output. append_json_string
 * adds to a caller's buffer, while json_string and utf8_lossy build a fresh string.
 */
#include "app/json_write.hpp"

namespace mf {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence starting at s[i], or, when it is
// ill-formed, -(length of its maximal subpart) (at least 1).
int utf8_sequence(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    // The ranges follow UTF-8's well-formedness table: lead bytes C0, C1 and F5 and above are
    // never valid, and narrowing the second byte's range after E0, ED, F0 and F4 rejects overlong
    // forms, surrogates and code points above U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        // Input that ends mid-sequence makes the k bytes seen the maximal subpart, so E2 82 at the
        // end gives -2 and one replacement for both bytes.
        if (i + k >= s.size()) return -k;
        const unsigned char b = byte(i + k);
        const unsigned char l = k == 1 ? lo : 0x80;
        const unsigned char h = k == 1 ? hi : 0xBF;
        // A wrong continuation ends the subpart before it: E0 80 gives -1 here, so E0 alone is
        // replaced, and 80 is measured next and replaced again.
        if (b < l || b > h) return -k;
    }
    return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int n = utf8_sequence(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append(kReplacement);
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

void append_json_string(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Two bytes for the quotes; escapes only lengthen the output beyond this.
    out.reserve(out.size() + s.size() + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        // Copy the run of bytes that need no escaping in one go.
        std::size_t run = i;
        while (run < s.size()) {
            const unsigned char b = static_cast<unsigned char>(s[run]);
            if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
            ++run;
        }
        if (run > i) {
            out.append(s.data() + i, run - i);
            i = run;
            // Without this break, s[i] below would be read past the end.
            if (i == s.size()) break;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const int n = utf8_sequence(s, i);
            if (n > 0) {
                out.append(s.substr(i, static_cast<std::size_t>(n)));
                i += static_cast<std::size_t>(n);
            } else {
                out.append(kReplacement);
                i += static_cast<std::size_t>(-n);
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    out.push_back('"');
}

std::string json_string(std::string_view s) {
    std::string out;
    append_json_string(out, s);
    return out;
}

}  // namespace mf
