/*
 * Opens folder listings as owning handles; fdopendir takes the descriptor only on success.
 */
#include "base/dir.hpp"

namespace mf {

Dir open_dir(const std::string& path) { return Dir(::opendir(path.c_str())); }

Dir open_dir(Fd fd) {
    Dir dir(::fdopendir(fd.get()));
    if (dir) fd.release();
    return dir;
}

}  // namespace mf
