#pragma once
// The exports write only regular files and never through a link: what stands
// at a path (the link itself, not what it points to), the error that names a
// path holding something else, and whether a regular file could be written
// in place.

#include <expected>
#include <string>

namespace mf {

enum class FileKind { absent, regular, link, fifo, device, folder, socket, other };

// What the path itself is; a path whose metadata cannot be read counts as absent.
FileKind file_kind_at(const std::string& path);
// The kind a file mode (st_mode) stands for.
FileKind kind_of_mode(unsigned mode);

// What a link leads to (followed hop by hop): its final path and kind. A path
// that is no link is its own end; a dangling link ends at the missing name.
struct LinkEnd {
    std::string path;
    FileKind kind;
};
LinkEnd follow_links(const std::string& path);

// "<path>: a FIFO, not a regular file", and so on for each kind but regular and absent.
std::string not_regular_text(const std::string& path, FileKind kind);

// Whether the regular file at `path` could be opened for writing, as writing
// it in place would need; the error is the system's text. Never follows a
// link and never blocks.
std::expected<void, std::string> check_writable_in_place(const std::string& path);

}  // namespace mf
