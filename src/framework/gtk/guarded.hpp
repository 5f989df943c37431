#pragma once
// The body of a function that C calls back (a signal handler, a main-loop
// source, an async callback, a URI scheme handler). An exception must not
// unwind through the C frames between us and the main loop: one that escapes
// the body ends the process, saying where it came from.

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal.hpp"

namespace mf::fw::gtk {

// Runs `body` and returns what it returns. `where` completes "internal error
// ...", e.g. "in a signal handler".
template <typename Body>
decltype(auto) guarded(std::string_view where, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        mf::fatal("internal error " + std::string(where) + ": " + e.what());
    } catch (...) {
        mf::fatal("internal error " + std::string(where));
    }
}

}  // namespace mf::fw::gtk
