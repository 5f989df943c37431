// list_monitors, open_tv and close_tv: the model's screen.

#include <string>

#include "app/commands.hpp"
#include "app/tv_placement.hpp"
#include "app/window_labels.hpp"
#include "base/json_write.hpp"

namespace mf {

namespace {

constexpr const char* kTvTitle = "Morrowfell \u2014 TV";
constexpr const char* kTvPage = "index.html#/tv";
constexpr std::uint32_t kOpaqueBlack = 0x000000FF;  // RGBA

std::optional<fw::Monitor> primary_or_none(fw::AppHandle& app) {
    auto primary = app.primary_monitor();
    if (!primary) return std::nullopt;  // a failed query counts as no primary display
    return *primary;
}

}  // namespace

CommandResult list_monitors(fw::AppHandle& app) {
    const std::optional<fw::Monitor> primary = primary_or_none(app);
    auto monitors = app.monitors();
    if (!monitors) return std::unexpected(monitors.error());

    std::string out = "[";
    for (std::size_t i = 0; i < monitors->size(); ++i) {
        const fw::Monitor& m = (*monitors)[i];
        const bool is_primary = primary && primary->x == m.x && primary->y == m.y;
        if (i > 0) out += ',';
        out += "{\"index\":";
        out += std::to_string(i);
        out += ",\"name\":";
        append_json_string(out, m.name.value_or(""));
        out += ",\"width\":";
        out += std::to_string(m.width);
        out += ",\"height\":";
        out += std::to_string(m.height);
        out += ",\"primary\":";
        out += is_primary ? "true" : "false";
        out += '}';
    }
    out += ']';
    return out;
}

CommandResult open_tv(fw::AppHandle& app, std::optional<std::uint64_t> monitor) {
    const bool had_tv = app.has_window(kTvLabel);

    auto monitors = app.monitors();
    if (!monitors) {
        // Nothing new is built, but the old window still goes.
        if (had_tv) (void)app.request_close(kTvLabel);
        return std::unexpected(monitors.error());
    }
    const TvPlacement placement = choose_tv_placement(*monitors, primary_or_none(app), monitor);

    // A close request is served by this very loop, so waiting for one here
    // would hang it; the old window is destroyed outright instead, which
    // leaves at most one `tv` window at any time (and no stale request that
    // could reach the new one).
    if (app.has_window(kTvLabel)) app.destroy_window(kTvLabel);

    fw::WindowSpec spec;
    spec.label = std::string(kTvLabel);
    spec.url = kTvPage;
    spec.title = kTvTitle;
    spec.width = placement.width;
    spec.height = placement.height;
    spec.position = placement.position;
    spec.background_rgba = kOpaqueBlack;
    // In the control window's page process: the photo both windows show at
    // once is then loaded and decoded once, not twice side by side, and the
    // model's screen gets it sooner.
    spec.shares_process_with = std::string(kMainLabel);
    // The operator rates with the keyboard in the control window: the model's
    // screen opening must not take it away.
    spec.takes_focus = false;
    if (auto built = app.build_window(spec); !built) return std::unexpected(built.error());

    if (placement.fullscreen) {
        if (auto full = app.set_fullscreen_on(kTvLabel, *placement.monitor); !full)
            return std::unexpected(full.error());
    }
    return "null";
}

CommandResult close_tv(fw::AppHandle& app) {
    if (app.has_window(kTvLabel)) (void)app.request_close(kTvLabel);
    return "null";
}

}  // namespace mf
