#pragma once
// Names within path text, without asking the file system.

#include <string_view>

namespace mf {

// The last plain component of a "/"-separated path, as path libraries name
// it: repeated or trailing separators and "." components make no difference.
// Empty when there is none ("", "/", ".") or the path ends in "..".
std::string_view last_component(std::string_view path);

}  // namespace mf
