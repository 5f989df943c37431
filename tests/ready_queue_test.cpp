// The readiness workers in real time: what they announce and when they stay
// silent (a watch cut off, a cancelled path), and that they neither abort nor
// lose a photo when the system runs short of threads or descriptors.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/photo_watch.hpp"
#include "app/ready_queue.hpp"
#include "framework/headless/headless_app.hpp"
#include "support/scratch_folder.hpp"
#include "support/watch_fixtures.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace std::chrono_literals;
using mf::test::jpeg_bytes;
using mf::test::png_bytes;
using mf::test::ScratchFolder;
using mf::test::write_bytes;

namespace {

std::shared_ptr<mf::WatchScope> new_scope() { return std::make_shared<mf::WatchScope>(mf::FolderId{}); }

std::vector<std::string> announced(const mf::fw::headless::HeadlessApp& app) {
    std::vector<std::string> out;
    for (const auto& e : app.events()) {
        EXPECT_EQ(e.name, "photo-added");
        out.push_back(nlohmann::json::parse(e.payload_json)["path"]);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs the simulated main thread until `count` photos were announced and
// nothing more came for a while.
void drive(mf::fw::headless::HeadlessApp& app, std::size_t count, std::chrono::milliseconds timeout = 10s) {
    app.main_queue().run_until([&] { return app.events().size() >= count; }, timeout);
    app.main_queue().run_until_idle(400ms, 2s);
}

std::uint64_t mtime_ms(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

class ReadyQueueTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    mf::fw::headless::HeadlessApp app;
    mf::ReadyQueue queue{app, 2};
};

TEST_F(ReadyQueueTest, AnnouncesEachPathOnceWithItsRecord) {
    write_bytes(dir.file("a.jpg"), jpeg_bytes());
    write_bytes(dir.file("b.png"), png_bytes());
    write_bytes(dir.file("target.bin"), jpeg_bytes());
    ASSERT_EQ(::symlink(dir.file("target.bin").c_str(), dir.file("link.jpg").c_str()), 0);
    auto scope = new_scope();
    for (const char* name : {"a.jpg", "b.png", "link.jpg", "a.jpg"}) {
        scope->seen.insert(dir.file(name));
        queue.add(dir.file(name), scope);
    }
    queue.add(dir.path() + "//a.jpg", scope);  // the same path, spelled otherwise
    drive(app, 3);
    ASSERT_EQ(app.events().size(), 3u);
    for (const auto& e : app.events()) {
        const auto photo = nlohmann::json::parse(e.payload_json);
        EXPECT_EQ(e.payload_json.find(' '), std::string::npos);
        const std::string path = photo["path"];
        EXPECT_EQ(photo["name"], path.substr(path.rfind('/') + 1));
        // A link: its own name and path, the time of the file it points to.
        EXPECT_EQ(photo["mtime"], mtime_ms(path));
        EXPECT_TRUE(scope->seen.contains(path));
    }
    EXPECT_EQ(announced(app), (std::vector<std::string>{dir.file("a.jpg"), dir.file("b.png"), dir.file("link.jpg")}));
    EXPECT_EQ(queue.pending(), 0u);
}

TEST_F(ReadyQueueTest, GivenUpOrNoRegularFileMeansNoEvent) {
    auto scope = new_scope();
    const std::string missing = dir.file("missing.jpg");
    const std::string folder = dir.file("folder.jpg");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const auto& p : {missing, folder}) {
        scope->seen.insert(p);
        queue.add(p, scope);
    }
    ASSERT_TRUE(mf::test::wait_until([&] { return queue.pending() == 0; }, 5s));
    app.main_queue().run_pending();
    EXPECT_TRUE(app.events().empty());
    EXPECT_FALSE(scope->seen.contains(missing)) << "given up: a later event starts over";
    EXPECT_TRUE(scope->seen.contains(folder)) << "passed over once, never looked at again";
}

TEST_F(ReadyQueueTest, NothingOfACutOffWatchReachesThePage) {
    auto scope = new_scope();
    // Whole, so ready at once: cut off after it was found ready, before the
    // main thread delivered it.
    write_bytes(dir.file("ready.jpg"), jpeg_bytes());
    queue.add(dir.file("ready.jpg"), scope);
    ASSERT_TRUE(mf::test::wait_until([&] { return app.main_queue().size() > 0; }, 5s));
    // Still being written: dropped from the queue.
    write_bytes(dir.file("pending.jpg"), jpeg_bytes(100, false));
    queue.add(dir.file("pending.jpg"), scope);
    scope->cut_off = true;
    ASSERT_TRUE(mf::test::wait_until([&] { return queue.pending() == 0; }, 5s));
    write_bytes(dir.file("pending.jpg"), jpeg_bytes());
    queue.add(dir.file("late.jpg"), scope);  // refused
    EXPECT_EQ(queue.pending(), 0u);
    drive(app, 1, 1s);
    EXPECT_TRUE(app.events().empty());
}

TEST_F(ReadyQueueTest, APathAddedAgainBelongsToTheLaterWatch) {
    auto first = new_scope();
    auto second = new_scope();
    const std::string path = dir.file("shared.jpg");
    write_bytes(path, jpeg_bytes(100, false));
    queue.add(path, first);
    queue.add(path, second);
    first->cut_off = true;
    write_bytes(path, jpeg_bytes());
    drive(app, 1);
    EXPECT_EQ(announced(app), std::vector<std::string>{path});
}

TEST_F(ReadyQueueTest, CancelledPathIsNotAnnounced) {
    auto scope = new_scope();
    const std::string path = dir.file("listed.jpg");
    write_bytes(path, jpeg_bytes(100, false));
    queue.add(path, scope);
    EXPECT_TRUE(queue.cancel(dir.path() + "/./listed.jpg"));
    EXPECT_FALSE(queue.cancel(path));
    write_bytes(path, jpeg_bytes());
    drive(app, 1, 1s);
    EXPECT_TRUE(app.events().empty());
    EXPECT_EQ(queue.pending(), 0u);
}

// Paths added from several threads while the workers sleep until a pending
// photo's next poll: every add may grow the queue of turns under a waiting
// worker, which must not keep reading the storage it had before (this read
// freed memory, seen under AddressSanitizer). Each photo is announced once.
TEST_F(ReadyQueueTest, ConcurrentAddsWhileWorkersWaitAnnounceEachOnce) {
    auto scope = new_scope();
    // Still being written: polled again and again, so a worker is always
    // waiting for a turn in the future.
    const std::string first = dir.file("first.jpg");
    write_bytes(first, jpeg_bytes(100, false));
    queue.add(first, scope);
    std::this_thread::sleep_for(50ms);

    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    std::vector<std::string> paths{first};
    std::vector<std::string> unfinished{first};
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            const std::string path = dir.file("t" + std::to_string(t) + "-" + std::to_string(i) + ".jpg");
            // Half of them whole at once, half still being written.
            write_bytes(path, jpeg_bytes(100, i % 2 == 0));
            paths.push_back(path);
            if (i % 2) unfinished.push_back(path);
        }
    std::vector<std::jthread> adders;
    for (int t = 0; t < kThreads; ++t)
        adders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string& path = paths[1 + static_cast<std::size_t>(t * kEach + i)];
                scope->seen.insert(path);
                queue.add(path, scope);
                std::this_thread::sleep_for(1ms);
            }
        });
    adders.clear();
    for (const auto& path : unfinished) write_bytes(path, jpeg_bytes(100));
    drive(app, paths.size());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(announced(app), paths);
    EXPECT_EQ(queue.pending(), 0u);
}

// Out of descriptors, a photo waits; it is announced once they are back,
// without waiting out a steadiness period.
TEST_F(ReadyQueueTest, RunningOutOfDescriptorsDelaysButLosesNothing) {
    auto scope = new_scope();
    const std::string path = dir.file("photo.jpg");
    write_bytes(path, jpeg_bytes());
    std::vector<int> hogs;
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) break;
        hogs.push_back(fd);
    }
    ASSERT_EQ(errno, EMFILE);
    queue.add(path, scope);
    std::this_thread::sleep_for(700ms);
    const std::size_t pending_while_short = queue.pending();
    for (int fd : hogs) ::close(fd);
    EXPECT_EQ(pending_while_short, 1u);
    const auto back = std::chrono::steady_clock::now();
    drive(app, 1);
    EXPECT_EQ(announced(app), std::vector<std::string>{path});
    EXPECT_LT(std::chrono::steady_clock::now() - back, 2s);
}

// Before, each photo had a thread of its own and a refused thread aborted the
// process: 400 empty photos under a process limit of 300 did. Now a fixed set
// of workers does the waiting, and workers the system refuses are no fault.
TEST(ReadyQueueLimits, ThreadLimitNeitherAbortsNorLosesAPhoto) {
    ScratchFolder dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    EXPECT_EXIT(
        {
            // Root is exempt from the limit: run as a user of its own.
            if (::geteuid() == 0 && ::setuid(54321) != 0) _exit(10);
            // Four threads: this one, one of the app's pool, two of our four
            // workers (the others are refused); then one more for the watcher.
            if (::setrlimit(RLIMIT_NPROC, std::array{rlimit{4, 5}}.data()) != 0) _exit(11);
            mf::fw::headless::HeadlessApp app({.workers = 1});
            mf::ReadyQueue queue(app, 4);
            if (queue.workers() != 2) _exit(12);
            if (::setrlimit(RLIMIT_NPROC, std::array{rlimit{5, 5}}.data()) != 0) _exit(11);
            auto scope = std::make_shared<mf::WatchScope>(mf::FolderId{});
            auto watcher = mf::start_photo_watch(dir.path(), queue, scope);
            if (!watcher) _exit(13);
            for (int i = 0; i < 400; ++i) write_bytes(dir.file("empty-" + std::to_string(i) + ".jpg"), "");
            for (int i = 0; i < 3; ++i) write_bytes(dir.file("photo-" + std::to_string(i) + ".jpg"), jpeg_bytes());
            app.main_queue().run_until([&] { return app.events().size() >= 3; }, 20s);
            app.main_queue().run_until_idle(300ms, 2s);
            _exit(app.events().size() == 3 ? 0 : 14);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
