/*
 * Writes strings as JSON literals and replaces ill-formed UTF-8. Both routines find the next byte
 * that needs attention and copy the plain run before it in one append. Each ill-formed sequence
 * becomes the bytes in kReplacement, and the input is skipped by as many bytes as the negative
 * length from utf8_sequence_at reports.
 */
#include "base/json_write.hpp"

#include "base/json_plain.hpp"
#include "base/utf8.hpp"

namespace mf {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    // Most text is well-formed: checked in words, then copied in one piece.
    if (is_well_formed_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // A positive length is a well-formed sequence, copied as it stands; a negative one counts
        // ill-formed bytes that together become one replacement.
        const int n = utf8_sequence_at(bytes, i).length;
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
    out.reserve(out.size() + s.size() + 2);
    out.push_back('"');
    const char* data = s.data();
    const std::size_t n = s.size();
    std::size_t copied = 0;  // bytes before this are in `out`
    std::size_t i = 0;
    // Plain bytes and well-formed UTF-8 stay in the run copied in one go;
    // only escapes and ill-formed bytes break it.
    while (i < n) {
        i = json_plain_end(data, i, n);
        if (i >= n) break;
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // Printable ASCII other than quote and solidus stays in the pending run.
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const int len = utf8_sequence_at(s, i).length;
            if (len > 0) {
                i += static_cast<std::size_t>(len);
                continue;
            }
            // Flushes the run before the bad bytes, appends one replacement, and starts the next
            // run after them.
            out.append(data + copied, i - copied);
            out.append(kReplacement);
            i += static_cast<std::size_t>(-len);
            copied = i;
            continue;
        }
        out.append(data + copied, i - copied);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
        // The escaped byte is not copied again, because the next run starts after it.
        copied = ++i;
    }
    // Flushes the last pending run, which is the whole input when nothing needed escaping.
    out.append(data + copied, n - copied);
    out.push_back('"');
}

std::string json_string(std::string_view s) {
    std::string out;
    append_json_string(out, s);
    return out;
}

}  // namespace mf
