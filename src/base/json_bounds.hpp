#pragma once
// Limits on JSON text from an untrusted page, checked before it is parsed:
// the parser and everything that later copies or prints the value recurse
// once per level of nesting, so a deep value must never reach them.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace mf {

inline constexpr std::size_t kMaxJsonDepth = 64;
inline constexpr std::size_t kMaxJsonBytes = 64u << 20;  // 64 MiB

// Checks the size and the nesting depth of `text` (arrays and objects, not
// counting brackets inside strings) without recursion. Malformed text passes:
// the parser reports it. The error says which limit was passed. `envelope`
// levels wrap the value (a request around its arguments) and are allowed on top.
std::expected<void, std::string> check_json_bounds(std::string_view text, std::size_t envelope = 0,
                                                   std::size_t max_depth = kMaxJsonDepth,
                                                   std::size_t max_bytes = kMaxJsonBytes);

}  // namespace mf
