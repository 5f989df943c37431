#include "app/startup.hpp"

#include <utility>

#include "app/app_state.hpp"
#include "app/dispatcher.hpp"
#include "app/window_rule.hpp"
#include "framework/gtk/launch.hpp"

namespace mf {

void run(int argc, char** argv) {
    // The one managed value; it lives until the process ends.
    auto* state = new AppState();

    fw::gtk::LaunchOptions options;
    options.invoke = [state](fw::AppHandle& app, fw::InvokeRequest& request) {
        return dispatch_command(app, *state, request);
    };
    options.window_listener = on_main_window_event;
    // The control window's page writes its waiting save before the window goes.
    options.close_grace = page_close_grace;
    fw::gtk::launch(argc, argv, std::move(options));
}

}  // namespace mf
