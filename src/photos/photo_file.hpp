#pragma once
// The Photo record of a file on disk.

#include <cstdint>
#include <optional>
#include <string>

namespace mf {

struct Photo {
    std::string name;
    std::string path;
    std::uint64_t mtime = 0;  // milliseconds since the epoch; 0 when unknown or earlier
};

// Metadata follows links; only regular files give a record. `path` is kept
// as given; name and path are made valid UTF-8 (U+FFFD for ill-formed bytes).
std::optional<Photo> photo_from_path(const std::string& path);

// The same for the entry `name` of the open folder `dir_fd` whose path is
// `path`: the metadata is read relative to the folder, without walking the
// folder's path again for each entry of a listing.
std::optional<Photo> photo_in_folder(int dir_fd, const char* name, std::string path);

}  // namespace mf
