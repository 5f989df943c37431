#pragma once
// An open folder listing (DIR*), closed when it goes out of scope.

#include <dirent.h>

#include <memory>
#include <string>

#include "base/fd.hpp"

namespace mf {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// Opens the listing of `path`; empty with errno set on failure.
Dir open_dir(const std::string& path);

// Lists the folder open as `fd`; the listing owns the descriptor from then
// on. On failure it is closed and errno is set.
Dir open_dir(Fd fd);

}  // namespace mf
