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

// Joins a folder text and a file name with one "/" unless the folder already ends with one.
std::string join_path(const std::string& folder, const std::string& name);

// The extension of a file name: what follows its last "."; empty when there
// is none or the only "." starts the name (".hidden").
std::string_view file_extension(std::string_view name);

// The name without its extension and that "."; the whole name when it has
// no extension.
std::string_view file_stem(std::string_view name);

// Whether an extension is `expected` (given in lower case), ASCII letters in
// either case: "JPG" is "jpg", no other mapping applies.
bool extension_is(std::string_view extension, std::string_view expected);

}  // namespace mf
