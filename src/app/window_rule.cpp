#include "app/window_rule.hpp"

namespace mf {

void on_main_window_event(fw::AppHandle& app, std::string_view label, fw::WindowEvent event) {
    if (label != "main" || event != fw::WindowEvent::Destroyed) return;
    if (!app.has_window("tv")) return;
    (void)app.request_close("tv");  // the TV may already be on its way out
}

std::optional<std::chrono::milliseconds> page_close_grace(std::string_view label) {
    if (label == "main") return kMainCloseGrace;
    return std::nullopt;
}

}  // namespace mf
