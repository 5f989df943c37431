#pragma once
// Replacing a file's content whole: the new bytes go to a new temporary file
// in the target's folder, which is then renamed over the final name, so a
// failed or interrupted write never leaves a half-written file behind.
//
// The temporary file gets a unique name (base/temp_name) and is created with
// O_CREAT | O_EXCL | O_NOFOLLOW: nothing planted under a temporary-looking
// name (a link, a FIFO, another writer's file) is ever opened, truncated or
// written through, and two writers of one file never share a temporary. It
// is removed again on any failure.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace mf {

struct WriteOptions {
    // fsync the file before the rename and its folder after it, so a power
    // cut leaves the old content or the new one. A file system that cannot
    // flush (EINVAL, ENOTSUP, ENOSYS, EROFS) is not an error, nor is a folder
    // that refuses the flush once the file is in place.
    bool durable = false;
    // No overwrite: leave whatever stands at the path (file, link, folder)
    // alone; the result is then `false` and nothing changes.
    bool keep_existing = false;
};

// Writes `data` as the whole content of `path`. A symbolic link at `path` is
// replaced by the file, never written through. A new file gets read and
// write permission for everyone, reduced by the umask; a replaced regular
// file keeps its permission bits. Returns whether the file was written; the
// error is the system's text, " (os error N)" appended.
std::expected<bool, std::string> write_file_atomic(const std::string& path, std::string_view data,
                                                   const WriteOptions& options = {});

struct ReadOptions {
    // Read only a regular file, opened without blocking (a FIFO or a device
    // cannot hang or flood the read), and never through a link; anything
    // else is an error naming the path.
    bool regular_only = false;
    // With `regular_only`: a link to a regular file is read as that file.
    bool follow_link = false;
    // A file holding more bytes is an error naming the path.
    std::size_t max_bytes = SIZE_MAX;
};

// Reads a whole file; the error as above, or naming the path (ReadOptions).
std::expected<std::string, std::string> read_whole_file(const std::string& path, const ReadOptions& options = {});

}  // namespace mf
