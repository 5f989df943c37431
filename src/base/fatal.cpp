/*
 * Prints exactly the view's bytes, with no NUL needed, to stderr, then aborts.
 */
#include "base/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace mf {

void fatal(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace mf
