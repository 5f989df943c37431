#pragma once
// The window events the framework reports to the application's window-event
// listener (on the main thread, for every window).

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "framework/app_handle.hpp"

namespace mf::fw {

enum class WindowEvent {
    CloseRequested,  // asked to close (it may still stay)
    Destroyed,       // gone
    Focused,
    Unfocused,
    Resized,
    Moved,
};

using WindowEventListener = std::function<void(AppHandle& app, std::string_view label, WindowEvent event)>;

// How long a window's page may take to finish its work (write what it still
// holds) before the window goes; none: the window closes at once.
using CloseGrace = std::function<std::optional<std::chrono::milliseconds>(std::string_view label)>;

}  // namespace mf::fw
