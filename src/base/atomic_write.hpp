#pragma once
// Replacing a file's content whole: the new text goes to a temporary file in
// the same folder, which is then renamed over the final name, so a failed or
// interrupted write never leaves a half-written file behind.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace mf {

struct WriteOptions {
    // fsync the file before the rename and the folder after it.
    bool durable = false;
    // Leave an existing file alone: the result is then `false` and nothing changes.
    bool keep_existing = false;
    // A fixed temporary name (full path, same folder); by default a unique hidden
    // name ending in ".tmp" is made next to the target.
    std::string temp_path;
};

// Writes `data` as the whole content of `path`. A new file gets read and write
// permission for everyone, reduced by the umask; a replaced file keeps its
// permission bits. When `path` is a symbolic link, the file it points to is
// replaced (as writing in place would). Returns whether the file was written;
// the error is the system's text, " (os error N)" appended.
std::expected<bool, std::string> write_file_atomic(const std::string& path, std::string_view data,
                                                   const WriteOptions& options = {});

struct ReadOptions {
    // Read only a regular file, never through a link, opened without blocking
    // (a FIFO or a device cannot hang or flood the read); anything else is an
    // error naming the path.
    bool regular_only = false;
    // A file holding more bytes is an error naming the path.
    std::size_t max_bytes = SIZE_MAX;
};

// Reads a whole file; the error as above, or naming the path (ReadOptions).
std::expected<std::string, std::string> read_whole_file(const std::string& path, const ReadOptions& options = {});

}  // namespace mf
