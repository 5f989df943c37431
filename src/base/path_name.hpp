#pragma once
// Names within path text, without asking the file system.

#include <string>
#include <string_view>

namespace mf {

// The last plain component of a "/"-separated path, as path libraries name
// it: repeated or trailing separators and "." components make no difference.
// Empty when there is none ("", "/", ".") or the path ends in "..".
std::string_view last_component(std::string_view path);

// The folder text of a file path: up to its last "/", "/" for a file at the
// root, "." for a bare name.
std::string folder_of(const std::string& path);

}  // namespace mf
