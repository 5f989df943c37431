/*
 * Rejects JSON text that is too large or nests too deeply, in one linear pass that keeps only a
 * depth count and whether the scan is inside a string, so brackets inside strings never count.
 */
#include "base/json_bounds.hpp"

namespace mf {

std::expected<void, std::string> check_json_bounds(std::string_view text, std::size_t envelope, std::size_t max_depth,
                                                   std::size_t max_bytes) {
    if (text.size() > max_bytes)
        return std::unexpected("the value is larger than " + std::to_string(max_bytes >> 20) + " MiB");
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                // With envelope 1 and the default 64, the 65th open bracket passes and the 66th
                // fails; the message names only max_depth.
                if (++depth > max_depth + envelope)
                    return std::unexpected("the value is nested deeper than " + std::to_string(max_depth) + " levels");
                break;
            case ']':
            case '}':
                // A stray closer never takes the count below zero.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return {};
}

}  // namespace mf
