#pragma once
// The RAW folder index: photos are matched to RAW files by lower-cased stem.

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mf {

// Matching key -> path of the RAW file (the folder text joined with its name).
using RawIndex = std::unordered_map<std::string, std::string>;

// Lists the folder's direct entries. Hidden names, entries that are not
// regular files (after following links), names without an extension and the
// excluded kinds (photo copies, sidecars, backups, temporaries, JSON, video)
// are left out; of several files with one stem the last listed wins.
// Error: "raw_unreadable::" + the system's text.
std::expected<RawIndex, std::string> index_raw_folder(const std::string& folder);

// The lower-cased stem of a name's last path component; empty when the name
// has no such component ("", "/", ".", "a/..").
std::string stem_key(std::string_view name);

}  // namespace mf
