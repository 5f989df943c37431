#pragma once
// The end of the program on a fault it cannot survive (a broken invariant,
// resources gone where nothing can answer): say what, then abort, so the
// core dump shows where.

#include <string_view>

namespace mf {

// Writes `message` and a line break to stderr, then aborts.
[[noreturn]] void fatal(std::string_view message);

}  // namespace mf
