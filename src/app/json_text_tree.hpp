#pragma once
// A JSON text parsed into a tree that keeps members in text order and keeps
// repeated keys, so record rules can see both (the session file).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace mf {

struct JsonTextMember;

struct JsonTextValue {
    enum class Kind : std::uint8_t { null, boolean, integer, unsigned_int, floating, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    std::int64_t integer = 0;  // only negative numbers (and "-0") come as integer
    std::uint64_t unsigned_int = 0;
    double floating = 0;
    std::string text;
    std::vector<JsonTextValue> elements;
    std::vector<JsonTextMember> members;  // text order, repeats kept
};

struct JsonTextMember {
    std::string key;
    JsonTextValue value;
};

// Containers nested deeper than this keep their kind but not their content:
// no record reads inside them, and a shallow tree cannot exhaust the stack
// when it is destroyed.
inline constexpr std::size_t kJsonTextKeptDepth = 4;

// One JSON value with white space (space, tab, LF, CR) around it and nothing
// else. A byte-order mark or ill-formed UTF-8 anywhere is an error.
std::expected<JsonTextValue, std::string> parse_json_text(std::string_view text);

}  // namespace mf
