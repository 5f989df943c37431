#pragma once
// The window events the framework reports to the application's window-event
// listener (on the main thread, for every window).

#include <functional>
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

}  // namespace mf::fw
