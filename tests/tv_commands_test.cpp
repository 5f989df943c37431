/*
 * Checks the TV-window commands against a headless application handle. list_monitors turns the
 * platform's display list into a JSON array. open_tv builds or replaces the window labelled tv,
 * either as a plain 960 by 540 window or full screen on a chosen display. close_tv asks that
 * window to close. Each test sets displays, primary display and injected failures on a fresh
 * HeadlessApp, calls a command, then inspects the windows the handle recorded. Closes are only
 * queued, so tests run the main queue through settle before checking what remains.
 */
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "framework/headless/headless_app.hpp"
#include "support/source_tree.hpp"

namespace {

using mf::fw::Monitor;
using mf::fw::WindowSpec;
using mf::fw::headless::HeadlessApp;

// Builds a display in physical pixels; the scale factor defaults to 1, so positions and sizes
// equal their logical values unless a scale is given.
Monitor display(std::optional<std::string> name, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h,
                double scale = 1.0) {
    Monitor m;
    m.name = std::move(name);
    m.x = x;
    m.y = y;
    m.width = w;
    m.height = h;
    m.scale_factor = scale;
    return m;
}

// Both fixtures are at scale 2 and side by side: the TV starts at physical x 2880, which is
// logical x 1440, where the built-in display's logical width of 1440 ends.
const Monitor kBuiltIn = display("Built-in Retina", 0, 0, 2880, 1800, 2.0);
const Monitor kTv = display("LG TV", 2880, 0, 3840, 2160, 2.0);

// Runs what the close requests queued, as the event loop would after the command.
void settle(HeadlessApp& app) { app.main_queue().run_pending(); }

// The control window that replacing or closing the TV must leave alone; tests that check
// window_labels add it first so the list shows what survives.
WindowSpec main_window() {
    WindowSpec spec;
    spec.label = "main";
    spec.url = "index.html";
    spec.title = "Morrowfell";
    return spec;
}

TEST(ListMonitors, RowsInPlatformOrderWithPrimaryByPosition) {
    struct Case {
        const char* what;
        std::vector<Monitor> monitors;
        std::optional<Monitor> primary;
        std::string json;
    };
    // Rows follow the given order, with physical width and height and a primary flag that is true
    // wherever x and y both equal the primary's; a missing name becomes an empty string, and
    // quotes, backslashes and newlines are escaped.
    const Case cases[] = {
        {"none", {}, std::nullopt, "[]"},
        {"one display",
         {kBuiltIn},
         kBuiltIn,
         R"([{"index":0,"name":"Built-in Retina","width":2880,"height":1800,"primary":true}])"},
        {"primary listed second",
         {kTv, kBuiltIn},
         kBuiltIn,
         R"([{"index":0,"name":"LG TV","width":3840,"height":2160,"primary":false},)"
         R"({"index":1,"name":"Built-in Retina","width":2880,"height":1800,"primary":true}])"},
        {"mirror at the primary's position is primary too",
         {kBuiltIn, display("Projector", 0, 0, 1920, 1080)},
         kBuiltIn,
         R"([{"index":0,"name":"Built-in Retina","width":2880,"height":1800,"primary":true},)"
         R"({"index":1,"name":"Projector","width":1920,"height":1080,"primary":true}])"},
        {"same x, other y is not primary",
         {display("Below", 0, 1800, 800, 600)},
         kBuiltIn,
         R"([{"index":0,"name":"Below","width":800,"height":600,"primary":false}])"},
        {"no primary",
         {kBuiltIn, kTv},
         std::nullopt,
         R"([{"index":0,"name":"Built-in Retina","width":2880,"height":1800,"primary":false},)"
         R"({"index":1,"name":"LG TV","width":3840,"height":2160,"primary":false}])"},
        {"missing and odd names",
         {display(std::nullopt, 0, 0, 1, 1), display("\"Q\"\\\n", 1, 0, 2, 2)},
         std::nullopt,
         R"([{"index":0,"name":"","width":1,"height":1,"primary":false},)"
         R"({"index":1,"name":"\"Q\"\\\n","width":2,"height":2,"primary":false}])"},
    };
    // A fresh app per case keeps one case's monitors and primary from leaking into the next.
    for (const Case& c : cases) {
        HeadlessApp app;
        app.set_monitors(c.monitors);
        app.set_primary_monitor(c.primary);
        auto r = mf::list_monitors(app);
        ASSERT_TRUE(r) << c.what << ": " << r.error();
        EXPECT_EQ(*r, c.json) << c.what;
    }
}

TEST(ListMonitors, FailedPrimaryQueryMeansNoPrimaryFailedListIsTheAnswer) {
    HeadlessApp app;
    app.set_monitors({kBuiltIn});
    app.set_primary_monitor(kBuiltIn);
    // A failing primary query does not fail the command: it counts as no primary, so every row
    // reports false.
    app.fail_primary_monitor("no primary today");
    EXPECT_EQ(mf::list_monitors(app).value(),
              R"([{"index":0,"name":"Built-in Retina","width":2880,"height":1800,"primary":false}])");

    // A failing monitor list has no fallback, so its error text becomes the command's error
    // unchanged.
    app.fail_monitors("the display server went away");
    auto r = mf::list_monitors(app);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the display server went away");
}

TEST(OpenTv, PlainWindowOnBlackShowingTheTvPage) {
    // No choice, index 0 (the primary itself) and index 1 (past the end of a one-display list) all
    // lead to the same plain window.
    for (std::optional<std::uint64_t> chosen :
         {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{0}, std::optional<std::uint64_t>{1}}) {
        HeadlessApp app;
        app.set_monitors({kBuiltIn});
        app.set_primary_monitor(kBuiltIn);
        // A successful open_tv answers with the JSON text null.
        ASSERT_EQ(mf::open_tv(app, chosen).value(), "null");
        auto tv = app.window("tv");
        ASSERT_TRUE(tv.has_value());
        EXPECT_EQ(tv->url, "index.html#/tv");
        EXPECT_EQ(tv->title, "Morrowfell \xE2\x80\x94 TV");
        EXPECT_EQ(tv->width, 960);
        EXPECT_EQ(tv->height, 540);
        EXPECT_FALSE(tv->position.has_value());
        // Read as RGBA, this is opaque black.
        EXPECT_EQ(tv->background_rgba, 0x000000FFu);
        // The TV page shares the control page's process: a photo both show is loaded and decoded once.
        EXPECT_EQ(tv->shares_process_with, "main");
        // The control window keeps the keyboard.
        EXPECT_FALSE(tv->takes_focus);
        EXPECT_FALSE(app.is_fullscreen("tv"));
    }
}

// The front end has the TV window's label and page address in TypeScript:
// the control window sends the photo to that label, and a page at that
// address shows the TV view. Both must be what open_tv gives the window.
TEST(OpenTv, TheFrontEndNamesTheWindowAndItsPageAsOpenTvDoes) {
    HeadlessApp app;
    app.set_monitors({kBuiltIn});
    app.set_primary_monitor(kBuiltIn);
    ASSERT_EQ(mf::open_tv(app, std::nullopt).value(), "null");
    // Only the TV window exists, so its label is the one the front end must use.
    const std::vector<std::string> labels = app.window_labels();
    ASSERT_EQ(labels.size(), 1u);

    const std::string channel = mf::test::source_text("ui/src/tv/tvShow.ts");
    std::smatch label;
    // Captures the quoted value of TV_LABEL; if the declaration's form changes, the search fails
    // and the test stops here.
    ASSERT_TRUE(std::regex_search(channel, label, std::regex(R"(export const TV_LABEL = '([^']*)';)")));
    EXPECT_EQ(label[1].str(), labels[0]);

    const std::string route = mf::test::source_text("ui/src/shell/route.ts");
    std::smatch address;
    // Captures the prefix the route code tests the location hash against; for index.html#/tv the
    // part compared with it is #/tv.
    ASSERT_TRUE(std::regex_search(route, address, std::regex(R"(hash\.startsWith\('([^']*)'\))")));
    const std::string url = app.window(labels[0])->url;
    // Checked first so that find('#') below cannot return npos and make substr throw.
    ASSERT_NE(url.find('#'), std::string::npos) << url;
    EXPECT_TRUE(url.substr(url.find('#')).starts_with(address[1].str())) << url << " " << address[1];
}

TEST(OpenTv, SecondDisplayGetsAFullScreenWindowAtItsLogicalPlace) {
    HeadlessApp app;
    app.set_monitors({kBuiltIn, kTv});
    app.set_primary_monitor(kBuiltIn);
    ASSERT_EQ(mf::open_tv(app, 1).value(), "null");
    auto tv = app.window("tv");
    ASSERT_TRUE(tv.has_value());
    // Logical values are physical ones divided by the scale: 2880/2 gives x 1440, and 3840/2 and
    // 2160/2 give 1920 by 1080.
    EXPECT_EQ(tv->position, (std::pair<double, double>{1440, 0}));
    EXPECT_EQ(tv->width, 1920);
    EXPECT_EQ(tv->height, 1080);
    EXPECT_TRUE(app.is_fullscreen("tv"));
}

// Forwards to the headless handle and records which display full screen was asked on.
class RecordingApp final : public mf::fw::AppHandle {
public:
    HeadlessApp inner;
    // Display indexes passed to set_fullscreen_on, in call order.
    std::vector<std::size_t> fullscreen_on;

    void emit(std::string_view e, std::string p) override { inner.emit(e, std::move(p)); }
    std::expected<void, std::string> allow_directory(const std::string& p) override { return inner.allow_directory(p); }
    std::expected<std::string, std::string> app_cache_dir() override { return inner.app_cache_dir(); }
    void spawn_blocking(std::function<void()> job) override { inner.spawn_blocking(std::move(job)); }
    void post_to_main(std::function<void()> fn) override { inner.post_to_main(std::move(fn)); }
    bool has_window(std::string_view l) override { return inner.has_window(l); }
    std::expected<void, std::string> request_close(std::string_view l) override { return inner.request_close(l); }
    void destroy_window(std::string_view l) override { inner.destroy_window(l); }
    std::expected<void, std::string> build_window(const WindowSpec& s) override { return inner.build_window(s); }
    std::expected<void, std::string> set_fullscreen(std::string_view l, bool on) override {
        return inner.set_fullscreen(l, on);
    }
    // Records the index, then enters full screen through inner's set_fullscreen, so full-screen
    // state and injected failures behave as in HeadlessApp.
    std::expected<void, std::string> set_fullscreen_on(std::string_view l, std::size_t m) override {
        fullscreen_on.push_back(m);
        return inner.set_fullscreen(l, true);
    }
    std::expected<std::vector<Monitor>, std::string> monitors() override { return inner.monitors(); }
    std::expected<std::optional<Monitor>, std::string> primary_monitor() override { return inner.primary_monitor(); }
};

TEST(OpenTv, FullScreenIsAskedOnTheChosenDisplay) {
    // Wayland ignores the window's position, so the display must be named.
    RecordingApp app;
    // The primary sits at index 1, so only indexes 0 and 2 should go full screen.
    app.inner.set_monitors({kTv, kBuiltIn, display("Projector", -1920, 0, 1920, 1080)});
    app.inner.set_primary_monitor(kBuiltIn);
    ASSERT_TRUE(mf::open_tv(app, 2));
    ASSERT_TRUE(mf::open_tv(app, 1));  // the primary: plain, no full screen
    ASSERT_TRUE(mf::open_tv(app, 0));
    // Only full-screen opens record an index; the plain open at index 1 adds nothing.
    EXPECT_EQ(app.fullscreen_on, (std::vector<std::size_t>{2, 0}));
}

TEST(OpenTv, ReplacesAnOpenTvAndTheOldCloseNeverReachesTheNewOne) {
    HeadlessApp app;
    app.add_window(main_window());
    app.set_monitors({kBuiltIn, kTv});
    app.set_primary_monitor(kBuiltIn);
    // Plain first, then full screen on the TV display under the same label.
    ASSERT_TRUE(mf::open_tv(app, std::nullopt));
    ASSERT_TRUE(mf::open_tv(app, 1));
    EXPECT_EQ(app.window_labels(), (std::vector<std::string>{"main", "tv"}));
    // Running the queued close of the first window must not take down the second, which carries
    // the same label.
    settle(app);
    EXPECT_EQ(app.window_labels(), (std::vector<std::string>{"main", "tv"}));
    EXPECT_TRUE(app.is_fullscreen("tv"));
    EXPECT_EQ(app.window("tv")->width, 1920);
    // One build per open_tv call.
    EXPECT_EQ(app.built_windows().size(), 2u);
}

TEST(OpenTv, FailedMonitorListBuildsNothingButTheOldTvStillCloses) {
    HeadlessApp app;
    app.add_window(main_window());
    app.set_monitors({kBuiltIn});
    // No primary is set here, so this window is plain only because no index is chosen.
    ASSERT_TRUE(mf::open_tv(app, std::nullopt));
    app.fail_monitors("no display");
    // The old TV's close is queued before the monitor list is read, so it still happens although
    // this call fails and builds nothing.
    auto r = mf::open_tv(app, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no display");
    EXPECT_EQ(app.built_windows().size(), 1u);
    settle(app);
    EXPECT_EQ(app.window_labels(), std::vector<std::string>{"main"});
}

TEST(OpenTv, FrameworkErrorsArePassedThrough) {
    {
        HeadlessApp app;
        app.set_monitors({kBuiltIn, kTv});
        app.set_primary_monitor(kBuiltIn);
        app.fail_build_window("cannot build window");
        EXPECT_EQ(mf::open_tv(app, 1).error(), "cannot build window");
        // A failed build leaves no window at all.
        EXPECT_TRUE(app.window_labels().empty());
    }
    {
        HeadlessApp app;
        app.set_monitors({kBuiltIn, kTv});
        app.set_primary_monitor(kBuiltIn);
        // The build succeeds and only the later full-screen step fails; the built window is kept.
        app.fail_set_fullscreen("full screen refused");
        EXPECT_EQ(mf::open_tv(app, 1).error(), "full screen refused");
        EXPECT_TRUE(app.window("tv").has_value());  // the window stays
    }
    {
        // A plain window never asks for full screen, so that failure cannot surface.
        HeadlessApp app;
        app.set_monitors({kBuiltIn, kTv});
        app.set_primary_monitor(kBuiltIn);
        app.fail_set_fullscreen("full screen refused");
        EXPECT_EQ(mf::open_tv(app, 0).value(), "null");
    }
}

TEST(OpenTv, FailedPrimaryQuerySendsEveryValidIndexFullScreen) {
    HeadlessApp app;
    app.set_monitors({kBuiltIn, kTv});
    app.set_primary_monitor(kBuiltIn);
    app.fail_primary_monitor("unknown");
    // With the primary unknown, index 0 goes full screen although it is the built-in display, and
    // its logical width is 2880/2 = 1440.
    ASSERT_TRUE(mf::open_tv(app, 0));
    EXPECT_TRUE(app.is_fullscreen("tv"));
    EXPECT_EQ(app.window("tv")->width, 1440);
}

// close_tv answers null whether or not a TV window exists, and only requests the close.
TEST(CloseTv, AnswersNullAndClosesOnlyTheTv) {
    HeadlessApp app;
    app.add_window(main_window());
    EXPECT_EQ(mf::close_tv(app).value(), "null");  // nothing open: nothing happens
    settle(app);
    EXPECT_EQ(app.window_labels(), std::vector<std::string>{"main"});

    ASSERT_TRUE(mf::open_tv(app, std::nullopt));
    EXPECT_EQ(mf::close_tv(app).value(), "null");
    EXPECT_TRUE(app.window("tv").has_value());  // a request: carried out by the loop afterwards
    settle(app);
    EXPECT_EQ(app.window_labels(), std::vector<std::string>{"main"});
}

}  // namespace
