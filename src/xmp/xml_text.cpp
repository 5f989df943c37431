/*
 * Prepares text for a sidecar. xml_chars_only drops what XML 1.0 cannot hold, checking ASCII bytes
 * one at a time and other bytes as UTF-8 sequences. xml_escape escapes what is left for content or
 * double-quoted values, xml_escape_in also escapes the apostrophe for single-quoted ones, and
 * caption_text filters and then trims a comment.
 */
#include "xmp/xml_text.hpp"

#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace mf::xmp {

namespace {

bool is_xml_char(char32_t c) {
    // Below 0x20 only tab, line feed and carriage return are allowed.
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;  // surrogates never decode from well-formed UTF-8
}

}  // namespace

std::string xml_escape(std::string_view text) {
    const std::string chars = xml_chars_only(text);
    std::string out;
    out.reserve(chars.size());
    for (const char c : chars) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string xml_escape_in(std::string_view text, char quote) {
    std::string out = xml_escape(text);
    if (quote != '\'') return out;
    // Each apostrophe becomes "&apos;" and the search resumes after it, so "it's" becomes
    // "it&apos;s".
    for (auto at = out.find('\''); at != std::string::npos; at = out.find('\'', at)) {
        out.replace(at, 1, "&apos;");
        at += 6;
    }
    return out;
}

std::string xml_chars_only(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            if (is_xml_char(static_cast<unsigned char>(text[i]))) out.push_back(text[i]);
            ++i;
            continue;
        }
        const Utf8Sequence seq = utf8_sequence_at(text, i);
        // An ill-formed sequence gives minus the length of the bytes to drop.
        const auto length = static_cast<std::size_t>(seq.length < 0 ? -seq.length : seq.length);
        // A well-formed sequence is kept byte for byte only when its code point is allowed:
        // U+FFFE, three bytes long, is skipped whole.
        if (seq.length > 0 && is_xml_char(seq.code_point)) out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// Filtering runs before trimming, so " \x01 x" loses its control character first and then trims to
// "x".
std::string caption_text(std::string_view comment) { return std::string(trim_white_space(xml_chars_only(comment))); }

}  // namespace mf::xmp
