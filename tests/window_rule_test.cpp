// The rule that closes the TV window when the control window goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/window_rule.hpp"
#include "framework/headless/headless_app.hpp"

namespace {

using mf::fw::WindowEvent;
using mf::fw::WindowSpec;
using mf::fw::headless::HeadlessApp;

WindowSpec window(const std::string& label) {
    WindowSpec spec;
    spec.label = label;
    spec.url = "index.html";
    return spec;
}

struct Case {
    const char* name;
    std::vector<std::string> open;  // windows before the event
    std::string label;              // the window the event is about
    WindowEvent event;
    std::vector<std::string> after;  // windows once the loop has run
};

class WindowRule : public testing::TestWithParam<Case> {};

TEST_P(WindowRule, ClosesTvOnlyWhenMainIsDestroyed) {
    const Case& c = GetParam();
    HeadlessApp app;
    for (const auto& label : c.open) app.add_window(window(label));
    // The framework removes a destroyed window before it reports the event.
    if (c.event == WindowEvent::Destroyed) app.destroy_window(c.label);

    mf::on_main_window_event(app, c.label, c.event);
    // The close request is queued, never carried out inside the rule.
    const bool had_tv = std::find(c.open.begin(), c.open.end(), "tv") != c.open.end();
    if (c.label != "tv") {
        EXPECT_EQ(app.has_window("tv"), had_tv) << "changed before the loop ran";
    }
    app.main_queue().run_until_idle(std::chrono::milliseconds(20), std::chrono::seconds(2));

    EXPECT_EQ(app.window_labels(), c.after);
}

const Case kCases[] = {
    {"MainDestroyedWithTv", {"main", "tv"}, "main", WindowEvent::Destroyed, {}},
    {"MainDestroyedWithoutTv", {"main"}, "main", WindowEvent::Destroyed, {}},
    {"MainDestroyedWithTvAndOthers", {"main", "tv", "tv2"}, "main", WindowEvent::Destroyed, {"tv2"}},
    {"MainCloseRequestOnly", {"main", "tv"}, "main", WindowEvent::CloseRequested, {"main", "tv"}},
    {"MainFocusAndResize", {"main", "tv"}, "main", WindowEvent::Resized, {"main", "tv"}},
    {"TvDestroyedLeavesMain", {"main", "tv"}, "tv", WindowEvent::Destroyed, {"main"}},
    {"LabelMain2IsNotMain", {"main2", "tv"}, "main2", WindowEvent::Destroyed, {"tv"}},
    {"LabelMainxIsNotMain", {"mainx", "tv"}, "mainx", WindowEvent::Destroyed, {"tv"}},
    {"LabelCaseMatters", {"Main", "tv"}, "Main", WindowEvent::Destroyed, {"tv"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WindowRule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A failing close request (the TV already gone by the time it is sent) is ignored.
TEST(WindowRuleFailure, MissingTvIsNoError) {
    HeadlessApp app;
    mf::on_main_window_event(app, "main", WindowEvent::Destroyed);
    app.main_queue().run_until_idle(std::chrono::milliseconds(20), std::chrono::seconds(2));
    EXPECT_TRUE(app.window_labels().empty());
}

}  // namespace
