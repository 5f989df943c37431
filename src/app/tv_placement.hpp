#pragma once
// Where the TV window goes: full screen on a chosen display that is not the
// main one, otherwise a plain window the platform places.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "framework/app_handle.hpp"

namespace mf {

inline constexpr double kTvPlainWidth = 960;
inline constexpr double kTvPlainHeight = 540;

struct TvPlacement {
    bool fullscreen = false;
    double width = kTvPlainWidth;  // inner size, logical units
    double height = kTvPlainHeight;
    std::optional<std::pair<double, double>> position;  // logical units; none: the platform places it
    std::optional<std::size_t> monitor;                 // the display it fills (full screen only)
};

// `monitors` in the platform's order; `chosen` the index the page sent back.
// A chosen display at the primary's position, an index past the end or no
// choice give the plain 960 x 540 window; with no primary every valid index
// counts as another display.
TvPlacement choose_tv_placement(const std::vector<fw::Monitor>& monitors, const std::optional<fw::Monitor>& primary,
                                std::optional<std::uint64_t> chosen);

}  // namespace mf
