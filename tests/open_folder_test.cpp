// open_folder and stop_watching on real folders: the listing and its order,
// the compact answer, the watcher swap and what each failing step leaves.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/folder_watcher.hpp"
#include "app/ready_queue.hpp"
#include "app/records_json.hpp"
#include "app/session_set_aside.hpp"
#include "framework/headless/headless_app.hpp"
#include "support/scratch_folder.hpp"
#include "support/watch_fixtures.hpp"

using namespace std::chrono_literals;
using mf::test::append_bytes;
using mf::test::jpeg_bytes;
using mf::test::ScratchFolder;
using mf::test::wait_until;
using mf::test::write_bytes;

namespace {

void set_mtime(const std::string& path, std::time_t sec, long nsec, bool follow = true) {
    const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, follow ? 0 : AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::string> announced_names(const mf::fw::headless::HeadlessApp& app) {
    std::vector<std::string> out;
    for (const auto& e : app.events()) out.push_back(nlohmann::json::parse(e.payload_json)["name"]);
    return out;
}

bool allowed(const mf::fw::headless::HeadlessApp& app, const std::string& folder) {
    const auto folders = app.allow_list().folders();
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

// The headless handle with an allow-list that refuses every folder.
class RefusingApp final : public mf::fw::AppHandle {
public:
    explicit RefusingApp(mf::fw::AppHandle& inner) : inner_(inner) {}
    void emit(std::string_view e, std::string p) override { inner_.emit(e, std::move(p)); }
    std::expected<void, std::string> allow_directory(const std::string&) override {
        return std::unexpected(std::string("asset scope refused the folder"));
    }
    std::expected<std::string, std::string> app_cache_dir() override { return inner_.app_cache_dir(); }
    void spawn_blocking(std::function<void()> job) override { inner_.spawn_blocking(std::move(job)); }
    void post_to_main(std::function<void()> fn) override { inner_.post_to_main(std::move(fn)); }
    bool has_window(std::string_view l) override { return inner_.has_window(l); }
    std::expected<void, std::string> request_close(std::string_view l) override { return inner_.request_close(l); }
    void destroy_window(std::string_view l) override { inner_.destroy_window(l); }
    std::expected<void, std::string> build_window(const mf::fw::WindowSpec& s) override {
        return inner_.build_window(s);
    }
    std::expected<void, std::string> set_fullscreen(std::string_view l, bool on) override {
        return inner_.set_fullscreen(l, on);
    }
    std::expected<std::vector<mf::fw::Monitor>, std::string> monitors() override { return inner_.monitors(); }
    std::expected<std::optional<mf::fw::Monitor>, std::string> primary_monitor() override {
        return inner_.primary_monitor();
    }

private:
    mf::fw::AppHandle& inner_;
};

// Takes the permission-bypassing capabilities off this thread (the tests may
// run as root), so a mode of 000 really denies the listing.
class WithoutDacOverride {
public:
    WithoutDacOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutDacOverride() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// Fills this process's file table so that exactly `spare` descriptors can
// still be opened, with a soft limit below `limit`.
class FewFileDescriptors {
public:
    FewFileDescriptors(int limit, int spare) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        struct rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            fillers_.push_back(fd);
        }
        for (int i = 0; i < spare && !fillers_.empty(); ++i) {
            ::close(fillers_.back());
            fillers_.pop_back();
        }
    }
    ~FewFileDescriptors() {
        for (int fd : fillers_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    struct rlimit saved_ {};
    std::vector<int> fillers_;
};

struct Fixture : ::testing::Test {
    // Before `state`: the readiness workers it holds end first.
    mf::fw::headless::HeadlessApp app;
    mf::AppState state;
    // Plays the main thread, where announcements reach the page.
    bool wait_for_events(std::size_t count, std::chrono::milliseconds timeout) {
        return app.main_queue().run_until([&] { return app.events().size() >= count; }, timeout);
    }
    mf::CommandResult open(const std::string& folder, bool watch) { return mf::open_folder(app, state, folder, watch); }
    const mf::FolderWatcher* watcher() {
        std::lock_guard lock(state.mutex);
        return state.watcher.get();
    }
};

using OpenFolder = Fixture;
using StopWatching = Fixture;

}  // namespace

TEST_F(OpenFolder, ListsPhotosOldestFirstThenByNameBytes) {
    ScratchFolder d;
    const std::string dir = d.path();
    const std::time_t t1 = 1'700'000'000, t2 = 1'700'000'100, t3 = 1'700'000'050;
    const std::string e_acute = "\xc3\xa9.jpg";  // bytes above ASCII sort last
    for (const char* name : {"IMG_2.jpg", "img_1.jpg", "a.jpeg", "a.jpg", "a.jpg.jpg", e_acute.c_str(), "old.png",
                             "pre.jpg", "new.JPG", "target.bin", ".shot.jpg", "notes.txt"})
        write_bytes(d.file(name), jpeg_bytes(10));
    for (const char* name : {"IMG_2.jpg", "img_1.jpg", "a.jpeg", "a.jpg", "a.jpg.jpg", e_acute.c_str()})
        set_mtime(d.file(name), t1, 5);
    set_mtime(d.file("old.png"), 0, 0);
    set_mtime(d.file("pre.jpg"), -5, 0);  // before the epoch: 0
    set_mtime(d.file("new.JPG"), t2, 999'999'999);
    set_mtime(d.file("target.bin"), t3, 1'500'000);
    ASSERT_EQ(::symlink(d.file("target.bin").c_str(), d.file("link.jpg").c_str()), 0);
    set_mtime(d.file("link.jpg"), 1, 0, false);  // the link's own time does not count
    ASSERT_EQ(::symlink(d.file("nowhere.jpg").c_str(), d.file("dangling.jpg").c_str()), 0);
    ASSERT_EQ(::mkdir(d.file("shot.jpg").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(d.file("sub").c_str(), 0755), 0);
    write_bytes(d.file("sub/inner.jpg"), jpeg_bytes(10));

    const auto result = open(dir, false);
    ASSERT_TRUE(result.has_value()) << result.error();
    auto photo = [&](const std::string& name, std::uint64_t mtime) {
        return "{\"name\":\"" + name + "\",\"path\":\"" + dir + "/" + name + "\",\"mtime\":" + std::to_string(mtime) +
               "}";
    };
    const std::string expected = "{\"folder\":\"" + dir + "\",\"photos\":[" + photo("old.png", 0) + "," +
                                 photo("pre.jpg", 0) + "," + photo("IMG_2.jpg", t1 * 1000) + "," +
                                 photo("a.jpeg", t1 * 1000) + "," + photo("a.jpg", t1 * 1000) + "," +
                                 photo("a.jpg.jpg", t1 * 1000) + "," + photo("img_1.jpg", t1 * 1000) + "," +
                                 photo(e_acute, t1 * 1000) + "," + photo("link.jpg", t3 * 1000 + 1) + "," +
                                 photo("new.JPG", t2 * 1000 + 999) + "],\"session\":{\"version\":1,\"photos\":{}}}";
    EXPECT_EQ(*result, expected);
    EXPECT_EQ(watcher(), nullptr);
    EXPECT_TRUE(allowed(app, dir));
    EXPECT_FALSE(allowed(app, d.file("sub")));
}

TEST_F(OpenFolder, KeepsTheFolderTextAndReadsTheSessionFile) {
    ScratchFolder d;
    write_bytes(d.file("a.jpg"), jpeg_bytes(10));
    write_bytes(d.file(".morrowfell.json"), R"({"version":1,"photos":{"a.jpg":{"level":"coeur","social":true}}})");
    const auto result = open(d.path() + "/", false);
    ASSERT_TRUE(result.has_value()) << result.error();
    const auto answer = nlohmann::json::parse(*result);
    EXPECT_EQ(answer["folder"], d.path() + "/");
    ASSERT_EQ(answer["photos"].size(), 1u);
    EXPECT_EQ(answer["photos"][0]["path"], d.path() + "/a.jpg");
    EXPECT_NE(result->find(R"("session":{"version":1,"photos":{"a.jpg":{"level":"coeur","social":true}}}})"),
              std::string::npos)
        << *result;

    // An unusable session file is no error: the empty session.
    write_bytes(d.file(".morrowfell.json"), "{not json");
    const auto again = open(d.path(), false);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_TRUE(again->ends_with(R"("session":{"version":1,"photos":{}}})")) << *again;
}

TEST_F(OpenFolder, EmptyFolderStillStartsAWatch) {
    ScratchFolder d;
    const auto result = open(d.path(), true);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_NE(result->find("\"photos\":[]"), std::string::npos);
    EXPECT_NE(watcher(), nullptr);
    write_bytes(d.file("first.jpg"), jpeg_bytes());
    ASSERT_TRUE(wait_for_events(1, 10s));
    EXPECT_EQ(announced_names(app), std::vector<std::string>{"first.jpg"});
}

TEST_F(OpenFolder, FailingStepsLeaveTheWatcherAndAllowListAsExpected) {
    ScratchFolder watched, other;
    ASSERT_TRUE(open(watched.path(), true).has_value());
    const mf::FolderWatcher* running = watcher();
    ASSERT_NE(running, nullptr);
    write_bytes(other.file("file.jpg"), jpeg_bytes());

    {
        SCOPED_TRACE("existence");
        // An existing folder followed by a NUL byte names no folder at all.
        const std::string with_nul = other.path() + std::string(1, '\0') + "elsewhere";
        for (const std::string& folder : {other.file("missing"), other.file("file.jpg"), std::string(), with_nul}) {
            const auto r = open(folder, true);
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), "folder_missing");
            EXPECT_FALSE(allowed(app, folder));
        }
        EXPECT_EQ(watcher(), running);
    }
    {
        SCOPED_TRACE("allow-list");
        RefusingApp refusing(app);
        const auto r = mf::open_folder(refusing, state, other.path(), true);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), "asset scope refused the folder");
        EXPECT_EQ(watcher(), running);
    }
    {
        SCOPED_TRACE("listing");
        ASSERT_EQ(::mkdir(other.file("locked").c_str(), 0), 0);
        mf::CommandResult r;
        {
            WithoutDacOverride denied;
            r = open(other.file("locked"), true);
        }
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), "folder_unreadable::Permission denied (os error 13)");
        EXPECT_EQ(watcher(), running);
        EXPECT_TRUE(allowed(app, other.file("locked")));
    }
    // The first watch still delivers.
    write_bytes(watched.file("still.jpg"), jpeg_bytes());
    ASSERT_TRUE(wait_for_events(1, 10s));
    EXPECT_EQ(announced_names(app), std::vector<std::string>{"still.jpg"});
}

TEST_F(OpenFolder, WatchThatCannotStartLeavesNoWatcher) {
    ScratchFolder watched, other;
    write_bytes(other.file("a.jpg"), jpeg_bytes());
    // Hold low descriptors so the first watcher's descriptors lie above the
    // lowered limit: closing them frees nothing for the new watcher.
    std::vector<int> low;
    for (int fd = 0; fd < 200;) {
        fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        low.push_back(fd);
    }
    ASSERT_TRUE(open(watched.path(), true).has_value());
    ASSERT_NE(watcher(), nullptr);
    // The watcher lists its folder once more from its own thread before it
    // reports anything: a photo reported means that listing's descriptor is
    // closed, and cannot take the one left spare below.
    write_bytes(watched.file("first.jpg"), jpeg_bytes());
    ASSERT_TRUE(wait_for_events(1, 10s));
    for (int fd : low) ::close(fd);

    mf::CommandResult r;
    {
        // One descriptor for the listing, then one for inotify: the wake-up
        // descriptor of the new watcher is the one that fails.
        FewFileDescriptors few(150, 1);
        r = open(other.path(), true);
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "watch::eventfd: Too many open files (os error 24)");
    EXPECT_EQ(watcher(), nullptr);
    EXPECT_TRUE(allowed(app, other.path()));

    // Neither folder is watched now.
    write_bytes(watched.file("late.jpg"), jpeg_bytes());
    write_bytes(other.file("late.jpg"), jpeg_bytes());
    EXPECT_FALSE(wait_for_events(2, 600ms));
    EXPECT_EQ(announced_names(app), std::vector<std::string>{"first.jpg"});
}

TEST_F(OpenFolder, EachOpenReplacesTheWatcher) {
    ScratchFolder a, b;
    ASSERT_TRUE(open(a.path(), true).has_value());
    write_bytes(a.file("p1.jpg"), jpeg_bytes());
    ASSERT_TRUE(wait_for_events(1, 10s));

    // Reopened: the new seen set holds exactly what the second listing found.
    ASSERT_TRUE(open(a.path(), true).has_value());
    append_bytes(a.file("p1.jpg"), "x");
    write_bytes(a.file("p2.jpg"), jpeg_bytes());
    ASSERT_TRUE(wait_for_events(2, 10s));

    // Another folder opened for review: the watch of `a` ends.
    ASSERT_TRUE(open(b.path(), false).has_value());
    EXPECT_EQ(watcher(), nullptr);
    ASSERT_TRUE(open(b.path(), true).has_value());
    write_bytes(a.file("p3.jpg"), jpeg_bytes());
    write_bytes(b.file("q1.jpg"), jpeg_bytes());
    ASSERT_TRUE(wait_for_events(3, 10s));
    EXPECT_FALSE(wait_for_events(4, 600ms));
    EXPECT_EQ(announced_names(app), (std::vector<std::string>{"p1.jpg", "p2.jpg", "q1.jpg"}));
}

TEST_F(StopWatching, DropsTheWatcherAndAnswersNull) {
    EXPECT_EQ(mf::stop_watching(state), mf::CommandResult("null"));
    ScratchFolder d;
    ASSERT_TRUE(open(d.path(), true).has_value());
    ASSERT_NE(watcher(), nullptr);
    EXPECT_EQ(mf::stop_watching(state), mf::CommandResult("null"));
    EXPECT_EQ(watcher(), nullptr);
    EXPECT_EQ(mf::stop_watching(state), mf::CommandResult("null"));
    write_bytes(d.file("after.jpg"), jpeg_bytes());
    EXPECT_FALSE(wait_for_events(1, 600ms));
}

// Only opening another folder cuts the earlier watch off: a photo of the old
// folder still being written is then never announced into the new session.
// Stopping the watch, or opening the same folder again, lets it through once.
TEST_F(OpenFolder, PendingPhotosFollowTheFolderOpened) {
    ScratchFolder a, b;
    struct Case {
        const char* name;
        std::function<void()> between;  // what happens while the photo is pending
        bool announced;
    };
    const Case cases[] = {
        {"another folder opened", [&] { ASSERT_TRUE(open(b.path(), true).has_value()); }, false},
        {"another folder opened for review", [&] { ASSERT_TRUE(open(b.path(), false).has_value()); }, false},
        {"the watch stopped", [&] { EXPECT_EQ(mf::stop_watching(state), mf::CommandResult("null")); }, true},
        {"the same folder reopened", [&] { ASSERT_TRUE(open(a.path() + "/", true).has_value()); }, true},
        {"stopped, then the same folder opened for review",
         [&] {
             mf::stop_watching(state);
             ASSERT_TRUE(open(a.path(), false).has_value());
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.main_queue().run_until_idle(100ms, 2s);
        const std::size_t before = app.events().size();
        ASSERT_TRUE(open(a.path(), true).has_value());
        const std::string path = a.file("pending" + std::to_string(n++) + ".jpg");
        write_bytes(path, jpeg_bytes(5000, false));
        ASSERT_TRUE(wait_until([&] { return state.readiness && state.readiness->pending() == 1; }));
        c.between();
        append_bytes(path, std::string("\xFF\xD9", 2));
        ASSERT_TRUE(wait_until([&] { return state.readiness->pending() == 0; }));
        app.main_queue().run_until_idle(300ms, 2s);
        const auto names = announced_names(app);
        EXPECT_EQ(names.size() - before, c.announced ? 1u : 0u);
        if (c.announced) {
            EXPECT_EQ(names.back(), path.substr(path.rfind('/') + 1));
        }
    }
}

// A photo that the listing finds half-written is not listed: readiness takes
// it and announces it once it is whole. Without a watch, or when it was last
// written long ago, it is listed as it is.
TEST_F(OpenFolder, HalfWrittenPhotoGoesToReadinessInsteadOfTheList) {
    ScratchFolder d;
    write_bytes(d.file("whole.jpg"), jpeg_bytes());
    write_bytes(d.file("half.jpg"), jpeg_bytes(4000, false));
    write_bytes(d.file("old-half.jpg"), jpeg_bytes(4000, false));
    set_mtime(d.file("old-half.jpg"), 1'700'000'000, 0);
    auto listed = [](const mf::CommandResult& r) {
        std::vector<std::string> names;
        const auto answer = nlohmann::json::parse(*r);
        for (const auto& p : answer["photos"]) names.push_back(p["name"]);
        std::sort(names.begin(), names.end());
        return names;
    };

    const auto review = open(d.path(), false);
    ASSERT_TRUE(review.has_value());
    EXPECT_EQ(listed(review), (std::vector<std::string>{"half.jpg", "old-half.jpg", "whole.jpg"}));

    const auto live = open(d.path(), true);
    ASSERT_TRUE(live.has_value());
    EXPECT_EQ(listed(live), (std::vector<std::string>{"old-half.jpg", "whole.jpg"}));
    EXPECT_FALSE(wait_for_events(1, 500ms)) << "announced before it was whole";
    append_bytes(d.file("half.jpg"), std::string("\xFF\xD9", 2));
    ASSERT_TRUE(wait_for_events(1, 5s));
    app.main_queue().run_until_idle(300ms, 2s);
    EXPECT_EQ(announced_names(app), std::vector<std::string>{"half.jpg"});
}

// Photos arriving while the folder is listed are each either listed or
// announced, exactly once. Before, the watch started after the listing, and
// a photo completed in between was neither.
TEST_F(OpenFolder, PhotosRacingTheListingAreListedOrAnnouncedOnce) {
    ScratchFolder d, staging;
    for (int i = 0; i < 3000; ++i) write_bytes(d.file("old" + std::to_string(i) + ".jpg"), jpeg_bytes(10));
    constexpr int kRacing = 300;
    for (int i = 0; i < kRacing; ++i) write_bytes(staging.file("new" + std::to_string(i) + ".jpg"), jpeg_bytes());
    std::atomic<bool> go{false};
    std::thread writer([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kRacing; ++i) {
            const std::string name = "new" + std::to_string(i) + ".jpg";
            ::rename(staging.file(name).c_str(), d.file(name).c_str());
            std::this_thread::sleep_for(50us);
        }
    });
    go = true;
    const auto r = open(d.path(), true);
    writer.join();
    ASSERT_TRUE(r.has_value()) << r.error();
    std::vector<std::string> names;
    const auto answer = nlohmann::json::parse(*r);
    for (const auto& p : answer["photos"]) names.push_back(p["name"]);
    const std::size_t listed = names.size();
    wait_until([&] { return state.readiness->pending() == 0; });
    app.main_queue().run_until_idle(400ms, 10s);
    for (const auto& name : announced_names(app)) names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a photo came twice";
    EXPECT_EQ(names.size(), 3000u + kRacing) << listed << " listed";
}

// Before, a session file with one unreadable value read as the empty session
// and the next save replaced all its marks with the new one.
TEST_F(OpenFolder, UnreadableSessionFileIsSetAsideAndOutlivesTheNextSave) {
    ScratchFolder d;
    std::string old = R"({"version":"1","photos":{)";
    for (int i = 0; i < 50; ++i) old += "\"p" + std::to_string(i) + R"(.jpg":{"level":"coeur"},)";
    old += R"("last.jpg":{"social":true}}})";
    write_bytes(d.file(".morrowfell.json"), old);

    const auto result = open(d.path(), false);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(result->ends_with(R"("session":{"version":1,"photos":{}}})")) << *result;
    EXPECT_FALSE(d.exists(".morrowfell.json"));
    std::vector<std::string> aside;
    for (const auto& name : d.listing())
        if (name.starts_with(".morrowfell.json.unreadable-")) aside.push_back(name);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(d.read(aside[0]), old);

    mf::Session one;
    one.photos["a.jpg"].social = true;
    ASSERT_TRUE(mf::save_session(d.path(), one).has_value());
    EXPECT_EQ(d.read(aside[0]), old);

    // The next unreadable file never takes the first one's name, even within
    // the same millisecond; a readable one and a missing one stay where they are.
    write_bytes(d.file(".morrowfell.json"), "{not json");
    ASSERT_TRUE(open(d.path(), false).has_value());
    write_bytes(d.file(".morrowfell.json"), "{not json either");
    ASSERT_TRUE(open(d.path(), false).has_value());
    std::vector<std::string> all;
    for (const auto& name : d.listing())
        if (name.starts_with(".morrowfell.json.unreadable-")) all.push_back(name);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(d.read(aside[0]), old);

    ASSERT_TRUE(mf::save_session(d.path(), one).has_value());
    ASSERT_TRUE(open(d.path(), false).has_value());
    ASSERT_TRUE(d.exists(".morrowfell.json"));
    ::unlink(d.file(".morrowfell.json").c_str());
    ASSERT_TRUE(open(d.path(), false).has_value());
    EXPECT_EQ(d.listing().size(), 3u);
}

std::vector<std::string> set_aside_names(const ScratchFolder& d) {
    std::vector<std::string> out;
    for (const auto& name : d.listing())
        if (name.starts_with(".morrowfell.json.unreadable-")) out.push_back(name);
    return out;
}

// Before, one mark that could not be read emptied the whole session: the
// page showed none of the others, and its next save wrote only new marks.
TEST_F(OpenFolder, OneBadMarkOfALongSessionIsLeftOutAndTheFileKeptAsItWas) {
    ScratchFolder d;
    std::string old = R"({"version":1,"photos":{)";
    char name[32];
    for (int i = 0; i < 20000; ++i) {
        std::snprintf(name, sizeof name, "%sIMG_%05d.jpg", i > 0 ? ",\"" : "\"", i);
        old += name;
        old += i == 12345 ? R"(":{"level":7})" : R"(":{"level":"peut","comment":"c"})";
    }
    old += "}}";
    write_bytes(d.file(".morrowfell.json"), old);
    const auto photos_in = [](const mf::CommandResult& answer) {
        EXPECT_TRUE(answer.has_value()) << answer.error();
        return answer ? nlohmann::json::parse(*answer)["session"]["photos"] : nlohmann::json();
    };

    const nlohmann::json photos = photos_in(open(d.path(), false));
    EXPECT_EQ(photos.size(), 19999u);
    EXPECT_FALSE(photos.contains("IMG_12345.jpg"));
    EXPECT_EQ(photos["IMG_19999.jpg"], nlohmann::json::parse(R"({"level":"peut","comment":"c"})"));
    // The file as it was under a name of its own, and the marks that were
    // read in its place: the next opening finds them without a save first.
    const auto aside = set_aside_names(d);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(d.read(aside[0]), old);
    EXPECT_EQ(photos_in(open(d.path(), false)), photos);
    EXPECT_EQ(set_aside_names(d), aside);

    // The page's next save keeps them.
    auto page = mf::read_session(nlohmann::json{{"version", 1}, {"photos", photos}});
    ASSERT_TRUE(page.has_value());
    page->photos["new.jpg"].social = true;
    ASSERT_TRUE(mf::save_session(d.path(), *page).has_value());
    EXPECT_EQ(photos_in(open(d.path(), false)).size(), 20000u);
    EXPECT_EQ(d.read(aside[0]), old);
}

// The kept marks are written only once the old file is safely away.
TEST_F(OpenFolder, BadMarkInAFileThatCannotBeSetAsideIsStillLeftOut) {
    ScratchFolder d;
    const std::string old = R"({"version":1,"photos":{"a.jpg":{"level":"non"},"b.jpg":null}})";
    write_bytes(d.file(".morrowfell.json"), old);
    d.open_to_everyone();
    ASSERT_EQ(::chmod(d.path().c_str(), 0555), 0);
    const std::string result = mf::test::run_unprivileged([&] {
        const mf::SessionOpen opened = mf::open_session_file(d.path());
        std::string out;
        mf::write_session_json(out, opened.session);
        return out + " " + std::to_string(opened.left_out) + " " + (opened.set_aside ? "aside" : "not aside") + " " +
               (opened.rewritten ? "no write tried" : "write tried");
    });
    ::chmod(d.path().c_str(), 0755);
    EXPECT_EQ(result, R"({"version":1,"photos":{"a.jpg":{"level":"non"}}} 1 not aside no write tried)");
    EXPECT_EQ(d.read(".morrowfell.json"), old);
    EXPECT_TRUE(set_aside_names(d).empty());
}

// A save cut off by a kill leaves its temporary file (a unique name each
// time, so nothing ever reuses it): opening the folder clears ours away,
// whether the session file's reading lists the folder itself or the
// command's listing found the candidates.
TEST_F(OpenFolder, TemporariesOfCutOffSavesGoLiveOnesAndOthersStay) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string prefix = ".morrowfell.json.~mf." + std::string(host) + ".";
    const std::string left = prefix + std::to_string(child) + ".3.tmp";
    const std::string live = prefix + std::to_string(::getpid()) + ".4.tmp";
    const std::string like_a_photo = ".IMG_1.jpg.~mf." + std::string(host) + "." + std::to_string(child) + ".5.tmp";
    const std::function<std::size_t(const std::string&)> opens[] = {
        [](const std::string& folder) { return mf::open_session_file(folder).session.photos.size(); },
        [this](const std::string& folder) {
            auto answer = open(folder, false);
            return answer ? nlohmann::json::parse(*answer)["session"]["photos"].size() : 0;
        },
    };
    for (const auto& open_it : opens) {
        ScratchFolder d;
        write_bytes(d.file(left), "{\"version\": 1, \"pho");
        write_bytes(d.file(live), "being written");
        write_bytes(d.file(like_a_photo), "half a sidecar");
        write_bytes(d.file(".morrowfell.json.tmp"), "not ours");
        write_bytes(d.file(".morrowfell.json"), R"({"version":1,"photos":{"a.jpg":{"social":true}}})");
        EXPECT_EQ(open_it(d.path()), 1u);
        EXPECT_FALSE(d.exists(left));
        EXPECT_FALSE(d.exists(like_a_photo));
        EXPECT_TRUE(d.exists(live));
        EXPECT_TRUE(d.exists(".morrowfell.json.tmp"));
    }
}

TEST(UnreadableSessionName, UtcToTheMillisecondSortsByTime) {
    using namespace std::chrono;
    const auto at =
        system_clock::time_point(sys_days(year{2026} / 12 / 16).time_since_epoch() + 17h + 8min + 47s + 123ms);
    EXPECT_EQ(mf::unreadable_session_name(at), ".morrowfell.json.unreadable-20261216T170847.123Z");
    EXPECT_EQ(mf::unreadable_session_name(at + 877ms), ".morrowfell.json.unreadable-20261216T170848.000Z");
    EXPECT_LT(mf::unreadable_session_name(at), mf::unreadable_session_name(at + 1ms));
    // A clock set before 1970: the second before, and its milliseconds counted up from it.
    EXPECT_EQ(mf::unreadable_session_name(system_clock::time_point(-1ms)),
              ".morrowfell.json.unreadable-19691231T235959.999Z");
}
