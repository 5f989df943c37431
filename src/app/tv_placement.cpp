#include "app/tv_placement.hpp"

#include <cmath>

namespace mf {

namespace {

// A platform that reports a zero, negative or non-finite scale would send the
// window to a nonsense place; such a display is taken at one unit per pixel.
double usable_scale(double s) { return std::isnormal(s) && s > 0 ? s : 1.0; }

}  // namespace

TvPlacement choose_tv_placement(const std::vector<fw::Monitor>& monitors, const std::optional<fw::Monitor>& primary,
                                std::optional<std::uint64_t> chosen) {
    TvPlacement plain;
    if (!chosen || *chosen >= monitors.size()) return plain;
    const std::size_t index = static_cast<std::size_t>(*chosen);
    const fw::Monitor& m = monitors[index];
    if (primary && primary->x == m.x && primary->y == m.y) return plain;

    const double s = usable_scale(m.scale_factor);
    TvPlacement full;
    full.fullscreen = true;
    full.position = std::pair{static_cast<double>(m.x) / s, static_cast<double>(m.y) / s};
    full.width = static_cast<double>(m.width) / s;
    full.height = static_cast<double>(m.height) / s;
    full.monitor = index;
    return full;
}

}  // namespace mf
