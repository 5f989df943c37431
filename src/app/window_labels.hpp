#pragma once
// The application's two windows, by label: the control window (built from the
// configuration's main window) and the model's TV window. The front end
// names the TV window too (ui/src/tv/tvShow.ts); a test holds them together.

#include <string_view>

namespace mf {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kTvLabel = "tv";

}  // namespace mf
