#pragma once
// The application's window rules: when the control window is destroyed, the
// TV window is asked to close, so the application ends; and before the control
// window goes, its page may write the marks it still holds.

#include <chrono>
#include <optional>
#include <string_view>

#include "framework/app_handle.hpp"
#include "framework/window_event.hpp"

namespace mf {

// Reacts only to the destruction of the window labelled exactly "main": asks
// the window "tv", if there is one, to close (queued; a failure is ignored).
void on_main_window_event(fw::AppHandle& app, std::string_view label, fw::WindowEvent event);

// How long the control window's page may take to write its waiting save
// before the window goes, however it is closed; other windows close at once.
inline constexpr std::chrono::milliseconds kMainCloseGrace{3000};
std::optional<std::chrono::milliseconds> page_close_grace(std::string_view label);

}  // namespace mf
