#pragma once
// The application's two windows, by label: the control window (built from the
// configuration's main window) and the model's TV window.

#include <string_view>

namespace mf {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kTvLabel = "tv";

}  // namespace mf
