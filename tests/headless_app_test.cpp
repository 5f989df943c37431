/*
 * Exercises the headless application and its main queue without a display. Functions posted from
 * any thread run in order on the thread that drives the queue, and the queue's run calls stop on a
 * condition, a deadline or idleness. HeadlessApp sends emits, blocking jobs and window closes
 * through that queue. Tests also set monitors and make chosen operations fail, so that error paths
 * can be driven.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "framework/headless/headless_app.hpp"

namespace {

using namespace std::chrono_literals;
using mf::fw::WindowSpec;
using mf::fw::headless::Event;
using mf::fw::headless::HeadlessApp;
using mf::fw::headless::MainQueue;
using mf::fw::headless::Options;

// Builds a WindowSpec with only its label and url set.
WindowSpec window(std::string label, std::string url = "") {
    WindowSpec spec;
    spec.label = std::move(label);
    spec.url = std::move(url);
    return spec;
}

// Builds a Monitor with only its name and x position set.
mf::fw::Monitor monitor(std::string name, std::int32_t x) {
    mf::fw::Monitor m;
    m.name = std::move(name);
    m.x = x;
    return m;
}

TEST(MainQueue, RunsPostedFunctionsOnTheDrivingThreadInOrder) {
    MainQueue queue;
    std::vector<int> order;
    std::thread::id ran_on;
    // The jthread joins when it is destroyed at the end of the test; the posts come from it while
    // this thread drives the queue.
    std::jthread poster([&] {
        for (int i = 0; i < 5; ++i)
            queue.post([&, i] {
                order.push_back(i);
                ran_on = std::this_thread::get_id();
            });
    });
    // run_until runs posted functions on this thread until all five have run, in posting order.
    EXPECT_TRUE(queue.run_until([&] { return order.size() == 5; }, 10s));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainQueue, RunUntilGivesUpAtTheDeadline) {
    MainQueue queue;
    auto start = std::chrono::steady_clock::now();
    // The condition is never true, so run_until returns false, and only after at least the 50 ms
    // deadline, as checked below.
    EXPECT_FALSE(queue.run_until([] { return false; }, 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(MainQueue, RunPendingAlsoRunsWhatThePendingPost) {
    MainQueue queue;
    int ran = 0;
    queue.post([&] {
        ++ran;
        queue.post([&] { ++ran; });
    });
    // The count includes the function posted while the first one ran, giving 2, and the queue ends
    // empty.
    EXPECT_EQ(queue.run_pending(), 2u);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(MainQueue, RunUntilIdleStopsWhenNothingMoreArrives) {
    MainQueue queue;
    int ran = 0;
    queue.post([&] { ++ran; });
    // Returns true once posts stop arriving, and the function posted earlier has run by then.
    EXPECT_TRUE(queue.run_until_idle(20ms, 10s));
    EXPECT_EQ(ran, 1);
}

TEST(HeadlessApp, EmitCallsTheCallbackAndRecordsFromAnyThread) {
    std::vector<std::string> seen;  // the callbacks never overlap
    Options options;
    options.on_emit = [&](const Event& e) { seen.push_back(e.name + " " + e.payload_json); };
    HeadlessApp app(std::move(options));
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&app] {
            // 4 threads each emit 50 events, 200 in all.
            for (int i = 0; i < 50; ++i) app.emit("photo-added", "{\"n\":" + std::to_string(i) + "}");
        });
    }
    EXPECT_TRUE(app.wait_for_events(200, 10s));
    // Clearing the vector joins the posting threads before the counts are read.
    threads.clear();
    EXPECT_EQ(app.events().size(), 200u);
    EXPECT_EQ(seen.size(), 200u);
    // Only 200 events were ever sent, so waiting for 201 times out and returns false.
    EXPECT_FALSE(app.wait_for_events(201, 10ms));
}

TEST(HeadlessApp, AllowDirectoryFeedsTheRealAllowList) {
    HeadlessApp app;
    EXPECT_FALSE(app.allow_list().is_allowed("/shoot/a.jpg"));
    // Allowing a directory admits files directly inside it, but not files in its subfolders.
    ASSERT_TRUE(app.allow_directory("/shoot/"));
    EXPECT_TRUE(app.allow_list().is_allowed("/shoot/a.jpg"));
    EXPECT_FALSE(app.allow_list().is_allowed("/shoot/sub/a.jpg"));
}

TEST(HeadlessApp, CacheFolderCanBeGivenOrFail) {
    Options given;
    // A cache folder given in Options is returned as it stands, whether it holds a value or an
    // error.
    given.cache_dir = std::expected<std::string, std::string>("/tmp/c");
    EXPECT_EQ(HeadlessApp(std::move(given)).app_cache_dir().value(), "/tmp/c");
    Options failing;
    failing.cache_dir = std::expected<std::string, std::string>(std::unexpected("no home"));
    EXPECT_EQ(HeadlessApp(std::move(failing)).app_cache_dir().error(), "no home");
}

TEST(HeadlessApp, BlockingJobsPostBackToTheMainQueue) {
    HeadlessApp app;
    std::thread::id job_thread, back_on;
    bool done = false;
    // The job runs on another thread, and post_to_main hands its continuation back to the queue
    // that this thread runs.
    app.spawn_blocking([&] {
        job_thread = std::this_thread::get_id();
        app.post_to_main([&] {
            back_on = std::this_thread::get_id();
            done = true;
        });
    });
    ASSERT_TRUE(app.main_queue().run_until([&] { return done; }, 10s));
    EXPECT_NE(job_thread, std::this_thread::get_id());
    EXPECT_EQ(back_on, std::this_thread::get_id());
}

TEST(HeadlessApp, WindowsLiveFromBuildUntilTheCloseIsCarriedOut) {
    HeadlessApp app;
    app.add_window(window("main", "index.html"));
    WindowSpec tv = window("tv", "index.html#/tv");
    ASSERT_TRUE(app.build_window(tv));
    // Building a second window with the same label fails, and names the label.
    EXPECT_EQ(app.build_window(tv).error(), "a window with label `tv` already exists");
    EXPECT_EQ(app.window_labels(), (std::vector<std::string>{"main", "tv"}));
    ASSERT_TRUE(app.set_fullscreen("tv", true));
    EXPECT_TRUE(app.is_fullscreen("tv"));

    ASSERT_TRUE(app.request_close("tv"));
    EXPECT_TRUE(app.has_window("tv"));  // a close request is carried out by the loop
    // Running the pending functions carries out the queued close.
    app.main_queue().run_pending();
    EXPECT_FALSE(app.has_window("tv"));
    // Once the window is gone, closing it or changing its fullscreen state fails.
    EXPECT_FALSE(app.request_close("tv"));
    EXPECT_FALSE(app.set_fullscreen("tv", true));

    ASSERT_TRUE(app.build_window(tv));
    app.destroy_window("tv");  // at once
    EXPECT_FALSE(app.has_window("tv"));
    app.destroy_window("tv");  // absent: nothing happens
    // built_windows lists only windows made through build_window ("tv" twice), not add_window, so
    // the first entry has tv's url.
    EXPECT_EQ(app.built_windows().size(), 2u);
    EXPECT_EQ(app.built_windows()[0].url, "index.html#/tv");
}

TEST(HeadlessApp, MonitorsAndTheirFailuresAreShapedByTheTest) {
    HeadlessApp app;
    // By default there are no monitors and no primary monitor, and both are successful results.
    EXPECT_TRUE(app.monitors().value().empty());
    EXPECT_FALSE(app.primary_monitor().value().has_value());
    app.set_monitors({monitor("A", 0), monitor("B", 1920)});
    app.set_primary_monitor(monitor("A", 0));
    EXPECT_EQ(app.monitors().value().size(), 2u);
    EXPECT_EQ(app.primary_monitor().value()->name, "A");
    app.fail_monitors("no display");
    app.fail_primary_monitor("no primary");
    app.fail_build_window("cannot build");
    app.fail_set_fullscreen("cannot go full screen");
    EXPECT_EQ(app.monitors().error(), "no display");
    EXPECT_EQ(app.primary_monitor().error(), "no primary");
    EXPECT_EQ(app.build_window(window("tv")).error(), "cannot build");
    // add_window still succeeds here, so the error below comes from fail_set_fullscreen and not
    // from a missing window.
    app.add_window(window("tv"));
    EXPECT_EQ(app.set_fullscreen("tv", true).error(), "cannot go full screen");
}

}  // namespace
