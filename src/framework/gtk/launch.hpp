#pragma once
// What the program's start-up needs from the GTK layer: one call that builds
// the application over GTK and WebKitGTK and runs its event loop. No toolkit
// type in sight.

#include <functional>

#include "framework/app_handle.hpp"
#include "framework/invoke.hpp"
#include "framework/window_event.hpp"

namespace mf::fw::gtk {

struct LaunchOptions {
    // The application's own commands; `app` is the handle they act on.
    // Returns false for a name it does not know (the framework then tries its own).
    std::function<bool(AppHandle& app, InvokeRequest& request)> invoke;
    WindowEventListener window_listener;
    // How long a window's page may take to write what it still holds before
    // the window goes, whatever closes it; none: at once.
    CloseGrace close_grace;
};

// Registers the plugins, builds the configured context, opens the display,
// builds the application and runs its event loop. Does not return: the
// process exits with the loop's exit code, or aborts when the application
// cannot be started.
[[noreturn]] void launch(int argc, char** argv, LaunchOptions options);

}  // namespace mf::fw::gtk
