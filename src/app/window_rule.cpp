#include "app/window_rule.hpp"

#include "app/window_labels.hpp"

namespace mf {

void on_main_window_event(fw::AppHandle& app, std::string_view label, fw::WindowEvent event) {
    if (label != kMainLabel || event != fw::WindowEvent::Destroyed) return;
    if (!app.has_window(kTvLabel)) return;
    (void)app.request_close(kTvLabel);  // the TV may already be on its way out
}

std::optional<std::chrono::milliseconds> page_close_grace(std::string_view label) {
    if (label == kMainLabel) return kMainCloseGrace;
    return std::nullopt;
}

}  // namespace mf
