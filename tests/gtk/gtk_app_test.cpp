// The GTK application handle: windows by label, queued close requests, window
// events, the main-thread hop, monitors. Needs an X display (the test command
// runs the native tests under Xvfb).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/window_rule.hpp"
#include "framework/gtk/gtk_app.hpp"

namespace {

using namespace std::chrono_literals;
using mf::fw::WindowEvent;
using mf::fw::WindowSpec;
using mf::fw::gtk::GtkApp;

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
    }
    return true;
}

WindowSpec spec(std::string label) {
    WindowSpec s;
    s.label = std::move(label);
    s.url = "index.html";
    s.title = "test";
    s.width = 320;
    s.height = 200;
    return s;
}

class GtkAppTest : public testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
    }

    std::unique_ptr<GtkApp> make_app(mf::fw::WindowEventListener listener = {}) {
        mf::fw::gtk::GtkAppOptions options;
        options.window_listener =
            listener ? std::move(listener) : [this](mf::fw::AppHandle&, std::string_view label, WindowEvent e) {
                events.emplace_back(std::string(label), e);
            };
        return std::make_unique<GtkApp>(std::move(options));
    }

    // The close and destroy events only (focus, moves and resizes come as the
    // X server pleases).
    std::vector<std::pair<std::string, WindowEvent>> lifecycle() const {
        std::vector<std::pair<std::string, WindowEvent>> out;
        for (const auto& e : events)
            if (e.second == WindowEvent::CloseRequested || e.second == WindowEvent::Destroyed) out.push_back(e);
        return out;
    }

    std::vector<std::pair<std::string, WindowEvent>> events;
};

TEST_F(GtkAppTest, WindowsByLabel) {
    auto app = make_app();
    ASSERT_TRUE(app->build_window(spec("w1")));
    EXPECT_TRUE(app->has_window("w1"));
    EXPECT_FALSE(app->has_window("w"));
    EXPECT_FALSE(app->has_window("w12"));

    auto again = app->build_window(spec("w1"));
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().find("w1"), std::string::npos) << again.error();
    EXPECT_FALSE(app->build_window(spec("")));

    EXPECT_FALSE(app->set_fullscreen("nope", true));
    EXPECT_TRUE(app->set_fullscreen("w1", true));
    EXPECT_FALSE(app->request_close("nope"));
}

TEST_F(GtkAppTest, CloseRequestIsQueuedThenReported) {
    auto app = make_app();
    ASSERT_TRUE(app->build_window(spec("w1")));
    ASSERT_TRUE(app->request_close("w1"));
    EXPECT_TRUE(app->has_window("w1")) << "closed inside the call";
    EXPECT_TRUE(lifecycle().empty());
    ASSERT_TRUE(pump_until([&] { return !app->has_window("w1"); }));
    std::vector<std::pair<std::string, WindowEvent>> want{{"w1", WindowEvent::CloseRequested},
                                                          {"w1", WindowEvent::Destroyed}};
    EXPECT_EQ(lifecycle(), want);
}

TEST_F(GtkAppTest, CloseRequestStaysWithTheWindowItWasMadeFor) {
    // A close still queued when the window is replaced under the same label
    // (the TV window closed, then opened again) must not close the new one.
    auto app = make_app();
    ASSERT_TRUE(app->build_window(spec("tv")));
    ASSERT_TRUE(app->request_close("tv"));
    app->destroy_window("tv");
    ASSERT_TRUE(app->build_window(spec("tv")));
    pump_until([] { return false; }, 300ms);
    EXPECT_TRUE(app->has_window("tv"));
    std::vector<std::pair<std::string, WindowEvent>> want{{"tv", WindowEvent::Destroyed}};
    EXPECT_EQ(lifecycle(), want);
}

TEST_F(GtkAppTest, DestroyIsImmediateAndReported) {
    auto app = make_app();
    ASSERT_TRUE(app->build_window(spec("w1")));
    ASSERT_TRUE(app->build_window(spec("w2")));
    app->destroy_window("w1");
    EXPECT_FALSE(app->has_window("w1"));
    EXPECT_TRUE(app->has_window("w2"));
    std::vector<std::pair<std::string, WindowEvent>> want{{"w1", WindowEvent::Destroyed}};
    EXPECT_EQ(lifecycle(), want);
    app->destroy_window("w1");  // already gone: nothing happens
    EXPECT_EQ(lifecycle(), want);
}

TEST_F(GtkAppTest, ResizeIsReported) {
    auto app = make_app();
    ASSERT_TRUE(app->build_window(spec("w1")));
    auto resized = [&] {
        for (const auto& e : events)
            if (e.first == "w1" && e.second == WindowEvent::Resized) return true;
        return false;
    };
    pump_until([] { return false; }, 100ms);
    events.clear();
    // Via the toolkit, as a user's drag would.
    GtkWidget* top = nullptr;
    for (GList* l = gtk_window_list_toplevels(); l; l = g_list_delete_link(l, l))
        if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "test") == 0) top = GTK_WIDGET(l->data);
    ASSERT_NE(top, nullptr);
    gtk_window_resize(GTK_WINDOW(top), 500, 300);
    EXPECT_TRUE(pump_until(resized));
}

// The application's rule on the real toolkit: destroying main closes tv
// through the loop; destroying tv leaves main alone.
TEST_F(GtkAppTest, MainTakesTheTvAlong) {
    auto app = make_app(mf::on_main_window_event);
    ASSERT_TRUE(app->build_window(spec("main")));
    ASSERT_TRUE(app->build_window(spec("tv")));
    app->destroy_window("main");
    EXPECT_TRUE(app->has_window("tv"));
    EXPECT_TRUE(pump_until([&] { return !app->has_window("tv"); }));

    ASSERT_TRUE(app->build_window(spec("main")));
    ASSERT_TRUE(app->build_window(spec("tv")));
    app->destroy_window("tv");
    pump_until([] { return false; }, 200ms);
    EXPECT_TRUE(app->has_window("main"));
}

// A window built not to take the keyboard leaves it where it is; when the
// display server focuses it anyway right after it shows, the focus goes back;
// later, focusing it (the operator's click) sticks.
TEST_F(GtkAppTest, AWindowThatTakesNoFocusLeavesTheKeyboardWhereItIs) {
    auto app = make_app();
    ASSERT_TRUE(app->build_window(spec("main")));
    GtkWindow* main = app->find("main")->window;
    ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(main); })) << "a presented window gets the focus";

    WindowSpec quiet = spec("tv");
    quiet.takes_focus = false;
    ASSERT_TRUE(app->build_window(quiet));
    GtkWindow* tv = app->find("tv")->window;
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(tv)); }));
    pump_until([] { return false; }, 300ms);
    EXPECT_TRUE(gtk_window_is_active(main));
    EXPECT_FALSE(gtk_window_is_active(tv));

    // The display server's focus, right after the window showed: handed back.
    gtk_window_present(tv);
    EXPECT_TRUE(pump_until([&] { return gtk_window_is_active(tv); }, 2s));
    EXPECT_TRUE(pump_until([&] { return gtk_window_is_active(main); }, 2s)) << "the focus was not handed back";

    // Much later: the operator's own choice.
    pump_until([] { return false; }, 1600ms);
    gtk_window_present(tv);
    EXPECT_TRUE(pump_until([&] { return gtk_window_is_active(tv); }, 2s));
    pump_until([] { return false; }, 300ms);
    EXPECT_TRUE(gtk_window_is_active(tv));
    EXPECT_FALSE(gtk_window_is_active(main));
}

// Both the control window's view and the TV's, which shares its page
// process, have the compositor draw only the damage (where WebKit offers it).
TEST_F(GtkAppTest, EveryViewDrawsOnlyWhatChanged) {
    auto app = make_app();
    ASSERT_TRUE(app->build_window(spec("main")));
    WindowSpec tv = spec("tv");
    tv.shares_process_with = "main";
    ASSERT_TRUE(app->build_window(tv));

    const mf::fw::gtk::Owned<WebKitFeatureList, webkit_feature_list_unref> features(webkit_settings_get_all_features());
    WebKitFeature* damage = nullptr;
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        WebKitFeature* f = webkit_feature_list_get(features.get(), i);
        if (std::string_view(webkit_feature_get_identifier(f)) == "UseDamagingInformationForCompositing") damage = f;
    }
    if (!damage) GTEST_SKIP() << "this WebKit has no damage-only compositing";
    for (const char* label : {"main", "tv"}) {
        WebKitSettings* settings = webkit_web_view_get_settings(app->find(label)->view);
        EXPECT_TRUE(webkit_settings_get_feature_enabled(settings, damage)) << label;
    }
}

// --- closing with a grace: the page finishes its work first ---

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer done) {
    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
}

// Shows a page in the window whose before-close work ends after `ms`
// milliseconds (never when negative); without `hook`, a page without one.
void show_page(GtkApp& app, const std::string& label, int ms, bool hook = true) {
    std::string work = ms < 0 ? "" : "setTimeout(r, " + std::to_string(ms) + ")";
    std::string html = "<p>page</p>";
    if (hook)
        html += "<script>window.__MORROWFELL__ = { beforeClose: () => new Promise((r) => { " + work + " }) };</script>";
    WebKitWebView* view = app.find(label)->view;
    bool loaded = false;
    gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &loaded);
    webkit_web_view_load_html(view, html.c_str(), "app://localhost/");
    // A web process starting on a busy machine can take a while.
    ASSERT_TRUE(pump_until([&] { return loaded; }, 30s));
    g_signal_handler_disconnect(view, id);
}

class GracefulClose : public GtkAppTest {
protected:
    std::unique_ptr<GtkApp> make_graceful(std::chrono::milliseconds grace) {
        mf::fw::gtk::GtkAppOptions options;
        options.window_listener = [this](mf::fw::AppHandle&, std::string_view label, WindowEvent e) {
            events.emplace_back(std::string(label), e);
        };
        options.close_grace = [grace](std::string_view label) -> std::optional<std::chrono::milliseconds> {
            if (label == "main") return grace;
            return std::nullopt;
        };
        return std::make_unique<GtkApp>(std::move(options));
    }
};

TEST_F(GracefulClose, TheWindowWaitsForItsPageThenGoes) {
    auto app = make_graceful(60s);
    ASSERT_TRUE(app->build_window(spec("main")));
    show_page(*app, "main", 400);
    ASSERT_TRUE(app->request_close("main"));
    pump_until([] { return false; }, 150ms);
    EXPECT_TRUE(app->has_window("main")) << "closed before its page had finished";
    // Asked again meanwhile (a second click on the close button): one close.
    ASSERT_TRUE(app->request_close("main"));
    EXPECT_TRUE(pump_until([&] { return !app->has_window("main"); }, 20s)) << "waited for the whole grace";
    std::vector<std::pair<std::string, WindowEvent>> want{{"main", WindowEvent::CloseRequested},
                                                          {"main", WindowEvent::Destroyed}};
    EXPECT_EQ(lifecycle(), want);
}

TEST_F(GracefulClose, APageThatNeverAnswersIsClosedWhenTheGraceRunsOut) {
    auto app = make_graceful(600ms);
    ASSERT_TRUE(app->build_window(spec("main")));
    show_page(*app, "main", -1);
    ASSERT_TRUE(app->request_close("main"));
    pump_until([] { return false; }, 150ms);
    EXPECT_TRUE(app->has_window("main"));
    EXPECT_TRUE(pump_until([&] { return !app->has_window("main"); }, 20s));
}

TEST_F(GracefulClose, APageWithoutTheHookClosesAtOnce) {
    auto app = make_graceful(60s);
    ASSERT_TRUE(app->build_window(spec("main")));
    show_page(*app, "main", 0, false);
    ASSERT_TRUE(app->request_close("main"));
    EXPECT_TRUE(pump_until([&] { return !app->has_window("main"); }, 20s));
}

TEST_F(GracefulClose, TheViewsOwnCloseTakesTheSamePathAndOtherWindowsCloseAtOnce) {
    auto app = make_graceful(60s);
    ASSERT_TRUE(app->build_window(spec("main")));
    ASSERT_TRUE(app->build_window(spec("tv")));
    show_page(*app, "main", 400);
    show_page(*app, "tv", -1);
    // What the automation driver and window.close() do.
    webkit_web_view_try_close(app->find("main")->view);
    webkit_web_view_try_close(app->find("tv")->view);
    EXPECT_TRUE(pump_until([&] { return !app->has_window("tv"); }, 20s));
    EXPECT_TRUE(app->has_window("main"));
    EXPECT_TRUE(pump_until([&] { return !app->has_window("main"); }, 20s));
}

TEST_F(GracefulClose, AWaitOutlivedByItsAppDoesNoHarm) {
    {
        auto app = make_graceful(300ms);
        ASSERT_TRUE(app->build_window(spec("main")));
        show_page(*app, "main", -1);
        ASSERT_TRUE(app->request_close("main"));
        pump_until([] { return false; }, 50ms);
    }
    // The app is gone with its window; its timer must not fire into it.
    pump_until([] { return false; }, 600ms);
    SUCCEED();
}

TEST_F(GtkAppTest, WorkAndMainThreadHops) {
    auto app = make_app();
    const auto main_id = std::this_thread::get_id();
    std::atomic<bool> job_off_main{false}, posted_on_main{false}, done{false};
    app->spawn_blocking([&, raw = app.get()] {
        job_off_main = std::this_thread::get_id() != main_id;
        raw->post_to_main([&] {
            posted_on_main = std::this_thread::get_id() == main_id;
            done = true;
        });
    });
    ASSERT_TRUE(pump_until([&] { return done.load(); }));
    EXPECT_TRUE(job_off_main);
    EXPECT_TRUE(posted_on_main);

    // post_to_main never runs the function inside the call, even on the main thread.
    bool ran = false;
    app->post_to_main([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(pump_until([&] { return ran; }));
}

// A page's photo is opened even while every command worker is busy (decoding
// a screen of thumbnails, say): the image never waits for the long jobs.
TEST_F(GtkAppTest, PhotosOpenWhileEveryWorkerIsBusy) {
    char dir_template[] = "/tmp/mf-gtk-asset-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string photo = dir + "/a.png";
    {
        // A grey pixel.
        static const unsigned char png[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00,
            0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81,
            0x77, 0xcd, 0x72, 0xb6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        FILE* f = std::fopen(photo.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(png, 1, sizeof png, f);
        std::fclose(f);
    }

    auto app = make_app();
    ASSERT_TRUE(app->build_window(spec("main")));
    ASSERT_TRUE(app->allow_directory(dir));
    std::atomic<bool> release{false};
    std::atomic<unsigned> busy{0};
    for (unsigned i = 0; i < mf::fw::BlockingPool::default_size(); ++i)
        app->spawn_blocking([&] {
            ++busy;
            while (!release) std::this_thread::sleep_for(1ms);
        });
    ASSERT_TRUE(pump_until([&] { return busy == mf::fw::BlockingPool::default_size(); }));

    WebKitWebView* view = app->find("main")->view;
    gchar* escaped = g_uri_escape_string(photo.c_str(), nullptr, FALSE);
    const std::string html = std::string("<img src=\"asset://localhost/") + escaped +
                             "\" onload=\"document.title = 'shown'\" onerror=\"document.title = 'failed'\">";
    g_free(escaped);
    webkit_web_view_load_html(view, html.c_str(), "app://localhost/");
    auto title = [&] {
        const char* t = webkit_web_view_get_title(view);
        return std::string(t ? t : "");
    };
    // A web process starting on a busy machine can take a while.
    pump_until([&] { return !title().empty(); }, 30s);
    const std::string seen = title();
    release = true;
    EXPECT_EQ(seen, "shown") << "the photo waited for the busy workers, or failed";

    std::remove(photo.c_str());
    rmdir(dir.c_str());
}

TEST_F(GtkAppTest, MonitorsInPhysicalPixels) {
    auto app = make_app();
    auto monitors = app->monitors();
    ASSERT_TRUE(monitors) << monitors.error();
    ASSERT_FALSE(monitors->empty());
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        int s = gdk_monitor_get_scale_factor(m);
        const auto& got = (*monitors)[static_cast<std::size_t>(i)];
        EXPECT_EQ(got.width, static_cast<std::uint32_t>(g.width * s));
        EXPECT_EQ(got.height, static_cast<std::uint32_t>(g.height * s));
        EXPECT_EQ(got.x, g.x * s);
        EXPECT_EQ(got.y, g.y * s);
        EXPECT_EQ(got.scale_factor, s);
    }
    auto primary = app->primary_monitor();
    ASSERT_TRUE(primary) << primary.error();
    if (*primary) {
        bool found = false;
        for (const auto& m : *monitors) found = found || (m.x == (*primary)->x && m.y == (*primary)->y);
        EXPECT_TRUE(found);
    }
}

}  // namespace
