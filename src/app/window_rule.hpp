#pragma once
// The application's one window-event rule: when the control window is
// destroyed, the TV window is asked to close, so the application ends.

#include <string_view>

#include "framework/app_handle.hpp"
#include "framework/window_event.hpp"

namespace mf {

// Reacts only to the destruction of the window labelled exactly "main": asks
// the window "tv", if there is one, to close (queued; a failure is ignored).
void on_main_window_event(fw::AppHandle& app, std::string_view label, fw::WindowEvent event);

}  // namespace mf
