// Photo readiness on real files with a virtual clock: which poll announces a
// photo, when the stability rule applies, and when a path is given up.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/photo_ready.hpp"
#include "framework/headless/headless_app.hpp"
#include "support/scratch_folder.hpp"
#include "support/watch_fixtures.hpp"

using namespace std::chrono_literals;
using mf::test::append_bytes;
using mf::test::jpeg_bytes;
using mf::test::png_bytes;
using mf::test::ScratchFolder;
using mf::test::write_bytes;

namespace {

// A clock that only moves when the code under test sleeps. `step` replaces
// the requested sleep length when set; `on_sleep(i)` runs during sleep i.
struct VirtualTime {
    std::mutex mutex;
    std::chrono::steady_clock::time_point now{};
    std::chrono::nanoseconds step{0};
    std::vector<std::chrono::nanoseconds> sleeps;
    std::function<void(std::size_t)> on_sleep;
};

mf::Pacing virtual_pacing(const std::shared_ptr<VirtualTime>& vt) {
    return mf::Pacing{[vt] {
                          std::lock_guard lock(vt->mutex);
                          return vt->now;
                      },
                      [vt](std::chrono::nanoseconds d) {
                          std::size_t index;
                          {
                              std::lock_guard lock(vt->mutex);
                              index = vt->sleeps.size();
                              vt->sleeps.push_back(d);
                          }
                          if (vt->on_sleep) vt->on_sleep(index);
                          std::lock_guard lock(vt->mutex);
                          vt->now += vt->step.count() ? vt->step : d;
                      }};
}

std::uint64_t mtime_ms(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

constexpr int kGaveUp = -1;

struct Outcome {
    std::size_t sleeps;
    std::vector<mf::fw::headless::Event> events;
    bool still_seen;
};

Outcome run_wait(const std::string& path, const std::shared_ptr<VirtualTime>& vt) {
    mf::fw::headless::HeadlessApp app;
    auto seen = std::make_shared<mf::SeenPaths>();
    seen->insert(path);
    mf::wait_for_complete_photo(path, app, seen, virtual_pacing(vt));
    return Outcome{vt->sleeps.size(), app.events(), seen->contains(path)};
}

}  // namespace

TEST(IsPhotoPath, AcceptsVisibleJpegAndPngNamesOnly) {
    struct Case {
        const char* path;
        bool photo;
    };
    const Case cases[] = {
        {"shoot/a.jpg", true},       {"a.JPG", true},           {"a.Jpeg", true},
        {"/abs/b.png", true},        {"x.tar.png", true},       {"shoot/a.jpg/", true},
        {"shoot/./a.jpeg/.", true},  {"dir//c.PNG", true},      {"", false},
        {"/", false},                {".", false},              {"shoot/..", false},
        {"shoot/.a.jpg", false},     {".jpg", false},           {"noext", false},
        {"ends.", false},            {"a.jpe", false},          {"a.heic", false},
        {"a.jpg ", false},           {"jpg", false},            {"bad\xff.jpg", false},
        {"caf\xc3\xa9.jpg", true},   {"a.jpg.txt", false},      {"dir.jpg/x.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mf::is_photo_path(c.path), c.photo) << '"' << c.path << '"';
}

TEST(SeenPaths, ComparesPathsComponentByComponent) {
    mf::SeenPaths seen({"/s/a.jpg", "rel/b.jpg"});
    EXPECT_EQ(seen.size(), 2u);
    // Same components: not new.
    EXPECT_FALSE(seen.insert("/s//a.jpg"));
    EXPECT_FALSE(seen.insert("/s/./a.jpg"));
    EXPECT_FALSE(seen.insert("rel//./b.jpg"));
    // Case, rootedness and parent components count.
    EXPECT_TRUE(seen.insert("/s/A.jpg"));
    EXPECT_TRUE(seen.insert("s/a.jpg"));
    EXPECT_TRUE(seen.insert("/s/x/../a.jpg"));
    EXPECT_FALSE(seen.insert("/s/A.jpg"));

    seen.erase("/s//a.jpg");
    EXPECT_FALSE(seen.contains("/s/a.jpg"));
    EXPECT_TRUE(seen.insert("/s/a.jpg"));
}

// Polls happen every 150 ms of virtual time. The first poll only notes the
// size, so an end marker is found at the second poll (1 sleep); the stability
// rule first holds at t = 2250 ms (15 sleeps); the time limit ends the wait
// at the poll of t = 60 s (400 sleeps).
TEST(WaitForCompletePhoto, PollOfAnnouncementByContent) {
    struct Case {
        const char* name;
        std::string bytes;
        int sleeps;  // before the announcement, or kGaveUp
    };
    const std::string jpeg = jpeg_bytes();
    const Case cases[] = {
        {"complete.jpg", jpeg, 1},
        {"upper.JPEG", jpeg, 1},
        {"tail62.jpg", jpeg + std::string(62, 'x'), 1},
        {"tail63.jpg", jpeg + std::string(63, 'x'), 15},
        {"truncated.jpg", jpeg_bytes(1000, false), 15},
        {"two.jpg", std::string("\xFF\xD9", 2), 1},
        {"small.jpg", std::string("\xFF\xD9", 2) + std::string(61, 'x'), 1},
        {"one.jpg", "x", 15},
        {"image.png", png_bytes(), 1},
        {"after.png", png_bytes() + "x", 15},
        {"short.png", std::string("\0\0\0\0IEND\0\0\0", 11), 15},
        {"jpeg-end.png", jpeg, 15},
        {"png-end.jpg", png_bytes(), 15},
        {"empty.jpg", "", kGaveUp},
    };
    ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        write_bytes(path, c.bytes);
        auto vt = std::make_shared<VirtualTime>();
        const Outcome out = run_wait(path, vt);
        if (c.sleeps == kGaveUp) {
            EXPECT_EQ(out.sleeps, 400u);
            EXPECT_TRUE(out.events.empty());
            EXPECT_FALSE(out.still_seen);
        } else {
            EXPECT_EQ(out.sleeps, static_cast<std::size_t>(c.sleeps));
            ASSERT_EQ(out.events.size(), 1u);
            EXPECT_EQ(out.events[0].name, "photo-added");
            const auto payload = nlohmann::json::parse(out.events[0].payload_json);
            EXPECT_EQ(out.events[0].payload_json.find(' '), std::string::npos);
            EXPECT_EQ(payload["name"], c.name);
            EXPECT_EQ(payload["path"], path);
            EXPECT_EQ(payload["mtime"], mtime_ms(path));
            EXPECT_TRUE(out.still_seen);
        }
        for (auto d : vt->sleeps) EXPECT_EQ(d, 150ms);
    }
}

TEST(WaitForCompletePhoto, StabilityNeedsMoreThanTwoSeconds) {
    // Polls every 500 ms: stable since t = 500; t = 2500 is exactly 2 s
    // later and not enough; t = 3000 is.
    ScratchFolder dir;
    const std::string path = dir.file("raw-end.jpg");
    write_bytes(path, jpeg_bytes(100, false));
    auto vt = std::make_shared<VirtualTime>();
    vt->step = 500ms;
    const Outcome out = run_wait(path, vt);
    EXPECT_EQ(out.sleeps, 6u);
    EXPECT_EQ(out.events.size(), 1u);
}

TEST(WaitForCompletePhoto, GrowingFileWaitsForUnchangedSize) {
    // Every chunk ends in FF D9, as a JPEG with an embedded thumbnail can
    // while it is written: only an unchanged size lets the marker count.
    ScratchFolder dir;
    const std::string path = dir.file("growing.jpg");
    write_bytes(path, jpeg_bytes(10));
    auto vt = std::make_shared<VirtualTime>();
    vt->on_sleep = [&](std::size_t i) {
        if (i < 5) append_bytes(path, jpeg_bytes(10));
    };
    const Outcome out = run_wait(path, vt);
    EXPECT_EQ(out.sleeps, 6u);
    EXPECT_EQ(out.events.size(), 1u);
}

TEST(WaitForCompletePhoto, EmptyFileThatGetsWrittenLaterIsAnnounced) {
    ScratchFolder dir;
    const std::string path = dir.file("late.jpg");
    write_bytes(path, "");
    auto vt = std::make_shared<VirtualTime>();
    vt->on_sleep = [&](std::size_t i) {
        if (i == 5) write_bytes(path, jpeg_bytes());
    };
    const Outcome out = run_wait(path, vt);
    // Poll 6 sees the new size, poll 7 the same size and the marker.
    EXPECT_EQ(out.sleeps, 7u);
    EXPECT_EQ(out.events.size(), 1u);
}

TEST(WaitForCompletePhoto, GivesUpWhenTheFileKeepsChangingOrVanishes) {
    ScratchFolder dir;
    {
        SCOPED_TRACE("keeps growing");
        const std::string path = dir.file("endless.jpg");
        write_bytes(path, jpeg_bytes());
        auto vt = std::make_shared<VirtualTime>();
        vt->on_sleep = [&](std::size_t) { append_bytes(path, "x"); };
        const Outcome out = run_wait(path, vt);
        EXPECT_EQ(out.sleeps, 400u);
        EXPECT_TRUE(out.events.empty());
        EXPECT_FALSE(out.still_seen);
    }
    {
        SCOPED_TRACE("deleted while waited for");
        const std::string path = dir.file("gone.jpg");
        write_bytes(path, jpeg_bytes(100, false));
        auto vt = std::make_shared<VirtualTime>();
        vt->on_sleep = [&](std::size_t i) {
            if (i == 3) std::remove(path.c_str());
        };
        const Outcome out = run_wait(path, vt);
        EXPECT_EQ(out.sleeps, 4u);
        EXPECT_TRUE(out.events.empty());
        EXPECT_FALSE(out.still_seen);
    }
    {
        SCOPED_TRACE("never there");
        auto vt = std::make_shared<VirtualTime>();
        const Outcome out = run_wait(dir.file("missing.jpg"), vt);
        EXPECT_EQ(out.sleeps, 0u);
        EXPECT_FALSE(out.still_seen);
    }
}

TEST(WaitForCompletePhoto, ReadyPathThatIsNoRegularFileStaysSeenWithoutEvent) {
    ScratchFolder dir;
    const std::string path = dir.file("folder.jpg");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    auto vt = std::make_shared<VirtualTime>();
    const Outcome out = run_wait(path, vt);
    EXPECT_TRUE(out.events.empty());
    EXPECT_TRUE(out.still_seen);
    EXPECT_LT(out.sleeps, 400u);
}

TEST(WaitForCompletePhoto, LinkIsAnnouncedUnderItsOwnPathWithTheTargetTime) {
    ScratchFolder dir;
    const std::string target = dir.file("target.bin");
    write_bytes(target, jpeg_bytes());
    const std::string link = dir.file("link.jpg");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    auto vt = std::make_shared<VirtualTime>();
    const Outcome out = run_wait(link, vt);
    ASSERT_EQ(out.events.size(), 1u);
    const auto payload = nlohmann::json::parse(out.events[0].payload_json);
    EXPECT_EQ(payload["name"], "link.jpg");
    EXPECT_EQ(payload["path"], link);
    EXPECT_EQ(payload["mtime"], mtime_ms(target));
}

TEST(OnWatchEvent, StartsOneWaitPerNewPhotoPath) {
    ScratchFolder dir;
    for (const char* name : {"a.jpg", "b.png", "listed.jpg", ".hidden.jpg", "notes.txt"})
        write_bytes(dir.file(name), std::string(name).ends_with(".png") ? png_bytes() : jpeg_bytes());
    mf::fw::headless::HeadlessApp app;
    auto seen = std::make_shared<mf::SeenPaths>(std::vector<std::string>{dir.file("listed.jpg")});
    const mf::Pacing pacing = virtual_pacing(std::make_shared<VirtualTime>());

    using mf::WatchEvent;
    using mf::WatchKind;
    const std::vector<mf::WatchNotification> notifications = {
        std::unexpected(std::string("read: boom")),
        WatchEvent{WatchKind::remove, {dir.file("a.jpg")}},
        WatchEvent{WatchKind::other, {dir.file("a.jpg")}},
        WatchEvent{WatchKind::create, {dir.file(".hidden.jpg"), dir.file("notes.txt")}},
        // Listed photo reported with a doubled separator: the same path.
        WatchEvent{WatchKind::modify, {dir.path() + "//listed.jpg"}},
    };
    for (const auto& n : notifications) mf::on_watch_event(n, app, seen, pacing);
    EXPECT_EQ(seen->size(), 1u) << "ignored notifications must not start a wait";

    // One event may list a path twice and one change may come as several events.
    mf::on_watch_event(WatchEvent{WatchKind::create, {dir.file("a.jpg"), dir.file("a.jpg")}}, app, seen, pacing);
    mf::on_watch_event(WatchEvent{WatchKind::modify, {dir.file("a.jpg"), dir.path() + "/./b.png"}}, app, seen,
                       pacing);
    EXPECT_EQ(seen->size(), 3u);

    ASSERT_TRUE(mf::test::wait_until([&] { return seen.use_count() == 1; })) << "waiting threads did not end";
    const auto events = app.events();
    ASSERT_EQ(events.size(), 2u);
    std::vector<std::string> paths;
    for (const auto& e : events) paths.push_back(nlohmann::json::parse(e.payload_json)["path"]);
    std::sort(paths.begin(), paths.end());
    // The path is announced as the notifier reported it.
    EXPECT_EQ(paths, (std::vector<std::string>{dir.path() + "/./b.png", dir.file("a.jpg")}));
}
