// The readiness rules on real files with a virtual clock: which poll finds
// a photo whole, when the steadiness periods apply, and when a path is given
// up. The workers that run these polls are tested in ready_queue_test.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/photo_ready.hpp"
#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"
#include "support/watch_fixtures.hpp"

// Fixture specs name only the fields a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace std::chrono_literals;
using mf::PollResult;
using mf::test::append_bytes;
using mf::test::jpeg_bytes;
using mf::test::png_bytes;
using mf::test::ScratchFolder;
using mf::test::write_bytes;

namespace {

struct PollRun {
    std::size_t sleeps;  // polls before the last one
    PollResult result;
};

// Polls `path` `step` apart in virtual time until it is ready or given up;
// `between(i)` runs during sleep i, as a writer would.
PollRun run_polls(const std::string& path, std::chrono::milliseconds step = 150ms,
                  const std::function<void(std::size_t)>& between = {}) {
    std::chrono::steady_clock::time_point now{};
    mf::ReadinessPoll poll(path, now);
    for (std::size_t sleeps = 0;; ++sleeps) {
        const PollResult r = poll.poll(now);
        if (r != PollResult::wait) return {sleeps, r};
        if (between) between(sleeps);
        now += step;
    }
}

// Sets the modification time to `seconds` after the epoch.
void set_mtime(const std::string& path, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string text(const mf::test::Bytes& b) { return std::string(b.begin(), b.end()); }

constexpr int kGaveUp = -1;

}  // namespace

TEST(IsPhotoPath, AcceptsVisibleJpegAndPngNamesOnly) {
    struct Case {
        const char* path;
        bool photo;
    };
    const Case cases[] = {
        {"shoot/a.jpg", true},
        {"a.JPG", true},
        {"a.Jpeg", true},
        {"/abs/b.png", true},
        {"x.tar.png", true},
        {"shoot/a.jpg/", true},
        {"shoot/./a.jpeg/.", true},
        {"dir//c.PNG", true},
        {"", false},
        {"/", false},
        {".", false},
        {"shoot/..", false},
        {"shoot/.a.jpg", false},
        {".jpg", false},
        {"noext", false},
        {"ends.", false},
        {"a.jpe", false},
        {"a.heic", false},
        {"a.jpg ", false},
        {"jpg", false},
        {"bad\xff.jpg", false},
        {"caf\xc3\xa9.jpg", true},
        {"a.jpg.txt", false},
        {"dir.jpg/x.txt", false},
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

// Polls are 150 ms apart. The first poll only notes size and time, so a
// whole photo is found at the second poll (1 sleep); the steadiness periods
// first hold at t = 2250 ms (15 sleeps: bytes of neither format) and at
// t = 120,300 ms (802 sleeps: a header that reads but never ends, past the
// time limit); the time limit ends the wait at the poll of t = 60 s (400
// sleeps).
TEST(ReadinessPoll, PollThatFindsThePhotoReady) {
    struct Case {
        const char* name;
        std::string bytes;
        int sleeps;  // before it is ready, or kGaveUp
    };
    const std::string jpeg = jpeg_bytes();
    const std::string preview = text(mf::test::jpeg_bytes(mf::test::JpegSpec{.width = 16, .height = 12}));
    const std::string real = text(mf::test::jpeg_bytes(mf::test::JpegSpec{}));
    const Case cases[] = {
        {"complete.jpg", jpeg, 1},
        {"upper.JPEG", jpeg, 1},
        {"real.jpg", real, 1},
        {"trailing-bytes.jpg", jpeg + std::string(63, 'x'), 1},
        {"multi-picture.jpg",
         text(mf::test::mpf_jpeg_bytes(mf::test::jpeg_bytes(mf::test::JpegSpec{}),
                                       {mf::test::jpeg_bytes(mf::test::JpegSpec{})})),
         1},
        {"image.png", png_bytes(), 1},
        {"after-iend.png", png_bytes() + "x", 1},
        // The type comes from the bytes, whatever the name says.
        {"jpeg-bytes.png", jpeg, 1},
        {"png-bytes.jpg", png_bytes(), 1},
        // Bytes of neither format: the short period.
        {"one.jpg", "x", 15},
        {"text.jpg", "not a photo at all", 15},
        // A header that reads, and no end: the long period.
        {"truncated.jpg", jpeg_bytes(1000, false), 802},
        {"preview-only.jpg", real.substr(0, 2) + "\xFF\xE1\x40\x00" + preview, 802},
        {"cut-trailer.jpg",
         text(mf::test::mpf_jpeg_bytes(mf::test::jpeg_bytes(mf::test::JpegSpec{}),
                                       {mf::test::jpeg_bytes(mf::test::JpegSpec{})}))
             .substr(0, real.size() + 200),
         802},
        {"no-iend.png", png_bytes().substr(0, png_bytes().size() - 12), 802},
        {"zeros.jpg", std::string(4000, '\0'), 802},
        {"empty.jpg", "", kGaveUp},
    };
    ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        write_bytes(path, c.bytes);
        const PollRun run = run_polls(path);
        if (c.sleeps == kGaveUp) {
            EXPECT_EQ(run.result, PollResult::give_up);
            EXPECT_EQ(run.sleeps, 400u);
        } else {
            EXPECT_EQ(run.result, PollResult::ready);
            EXPECT_EQ(run.sleeps, static_cast<std::size_t>(c.sleeps));
        }
    }
}

TEST(ReadinessPoll, SteadinessNeedsMoreThanItsPeriod) {
    // Polls every 500 ms, steady from t = 500. Bytes of neither format:
    // t = 2500 is exactly 2 s later and not enough, t = 3000 is. A header
    // without its end: t = 120,500 is not enough, t = 121,000 is.
    ScratchFolder dir;
    write_bytes(dir.file("neither.jpg"), "neither format");
    write_bytes(dir.file("truncated.jpg"), jpeg_bytes(100, false));
    EXPECT_EQ(run_polls(dir.file("neither.jpg"), 500ms).sleeps, 6u);
    EXPECT_EQ(run_polls(dir.file("truncated.jpg"), 500ms).sleeps, 242u);
}

TEST(ReadinessPoll, ChangingSizeOrTimeKeepsItWaiting) {
    ScratchFolder dir;
    {
        SCOPED_TRACE("growing, every chunk ending in FF D9 as an embedded preview can");
        const std::string path = dir.file("growing.jpg");
        write_bytes(path, jpeg_bytes(10, false) + "\xFF\xD9");
        const PollRun run = run_polls(path, 150ms, [&](std::size_t i) {
            if (i < 5) append_bytes(path, std::string("\xFF\xD9", 2));
        });
        EXPECT_EQ(run.result, PollResult::ready);
        EXPECT_EQ(run.sleeps, 6u);
    }
    {
        SCOPED_TRACE("same size, new modification time at every poll: never steady");
        const std::string path = dir.file("rewritten.jpg");
        write_bytes(path, "neither format");
        const PollRun run =
            run_polls(path, 150ms, [&](std::size_t i) { set_mtime(path, 1'000'000 + static_cast<long>(i)); });
        EXPECT_EQ(run.result, PollResult::give_up);
        EXPECT_EQ(run.sleeps, 400u);
    }
    {
        SCOPED_TRACE("same size, its bytes filled in while the time moves");
        const std::string path = dir.file("filled.jpg");
        const std::string whole = jpeg_bytes(3000);
        write_bytes(path, std::string(whole.size(), '\0'));
        const PollRun run = run_polls(path, 150ms, [&](std::size_t i) {
            if (i >= 30) return;  // 30 polls of filling, 4.5 s
            const std::size_t upto = whole.size() * (i + 1) / 30;
            std::string now = whole.substr(0, upto) + std::string(whole.size() - upto, '\0');
            write_bytes(path, now);
            set_mtime(path, 2'000'000 + static_cast<long>(i));
        });
        EXPECT_EQ(run.result, PollResult::ready);
        EXPECT_EQ(run.sleeps, 31u) << "ready at the first steady poll after the last byte";
    }
    {
        SCOPED_TRACE("empty at first, written later");
        const std::string path = dir.file("late.jpg");
        write_bytes(path, "");
        const PollRun run = run_polls(path, 150ms, [&](std::size_t i) {
            if (i == 5) write_bytes(path, jpeg_bytes());
        });
        EXPECT_EQ(run.result, PollResult::ready);
        EXPECT_EQ(run.sleeps, 7u);  // poll 6 sees the new size, poll 7 the same
    }
}

// Writers that stall mid-file, as cameras sending over Wi-Fi and network
// copies do. Each photo is announced at the first steady poll after its last
// byte, however long the writer paused, and is not given up while it keeps
// being written; one whose writer died is announced as it is once it has
// not changed for 120 s.
TEST(ReadinessPoll, PhotosBeingWrittenWaitForTheirLastByte) {
    struct Write {
        std::size_t sleep;     // written during this sleep
        std::size_t from, to;  // bytes of the whole file
    };
    struct Case {
        const char* name;
        std::string whole;
        bool presized;  // the file's size set first, all zeros
        std::vector<Write> writes;
        std::size_t sleeps;  // before it is ready
    };
    const auto preview = mf::test::jpeg_bytes(mf::test::JpegSpec{.width = 16, .height = 12});
    const std::string camera = text(mf::test::jpeg_bytes(mf::test::JpegSpec{
        .width = 64, .height = 48, .segments = {{0xE1, mf::test::exif_payload({.preview = preview})}}}));
    const std::size_t half = camera.size() / 2;
    // Where the embedded preview ends, its FF D9 the last bytes written.
    const std::size_t preview_end = camera.find(text(preview)) + preview.size();
    const std::string png = png_bytes(3000);
    // 200 KiB of scan data: the pre-sized copy below is 95 % zeros at first.
    const std::string big = jpeg_bytes(200 * 1024);
    const std::size_t tail = big.size() - 1024;
    // A writer that sends a chunk every 3 s for 90 s: past the time limit.
    std::vector<Write> slow;
    for (std::size_t i = 0; i < 30; ++i) slow.push_back({20 * i, camera.size() * i / 30, camera.size() * (i + 1) / 30});
    // The last write during sleep L: the next poll sees it, the one after
    // finds it steady and whole (L + 2); a dead writer's file is taken at
    // the first poll more than 120 s after it was first seen steady (L + 803).
    const Case cases[] = {
        {"stalled 30 s at half", camera, false, {{0, 0, half}, {200, half, camera.size()}}, 202},
        {"dead at half", camera, false, {{0, 0, half}}, 803},
        {"paused 15 s after the preview", camera, false, {{0, 0, preview_end}, {100, preview_end, camera.size()}}, 102},
        {"dead after the preview", camera, false, {{0, 0, preview_end}}, 803},
        {"PNG stalled 30 s at half", png, false, {{0, 0, png.size() / 2}, {200, png.size() / 2, png.size()}}, 202},
        {"writing for 90 s", camera, false, slow, 582},
        {"pre-sized, last bytes first, filled with 15 s pauses",
         big,
         true,
         {{0, tail, big.size()},
          {4, 0, 10 * 1024},
          {104, 10 * 1024, 70 * 1024},
          {204, 70 * 1024, 130 * 1024},
          {304, 130 * 1024, tail}},
         306},
        {"pre-sized, dead after its first 5 %", big, true, {{0, tail, big.size()}, {4, 0, 10 * 1024}}, 807},
    };
    ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("photo.jpg");
        write_bytes(path, c.presized ? std::string(c.whole.size(), '\0') : "");
        std::size_t written = 0;
        const PollRun run = run_polls(path, 150ms, [&](std::size_t i) {
            for (const Write& w : c.writes) {
                if (w.sleep != i) continue;
                const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::pwrite(fd, c.whole.data() + w.from, w.to - w.from, static_cast<off_t>(w.from)),
                          static_cast<ssize_t>(w.to - w.from));
                ::close(fd);
                // Writes within one tick of the file system's clock would
                // leave the time as it was.
                set_mtime(path, 3'000'000 + static_cast<long>(++written));
            }
        });
        EXPECT_EQ(run.result, PollResult::ready);
        EXPECT_EQ(run.sleeps, c.sleeps);
    }
}

TEST(ReadinessPoll, GivesUpWhenTheFileGoesOrNeverSettles) {
    ScratchFolder dir;
    {
        SCOPED_TRACE("keeps growing");
        const std::string path = dir.file("endless.jpg");
        write_bytes(path, jpeg_bytes());
        const PollRun run = run_polls(path, 150ms, [&](std::size_t) { append_bytes(path, "x"); });
        EXPECT_EQ(run.result, PollResult::give_up);
        EXPECT_EQ(run.sleeps, 400u);
    }
    {
        SCOPED_TRACE("deleted while waited for");
        const std::string path = dir.file("gone.jpg");
        write_bytes(path, jpeg_bytes(100, false));
        const PollRun run = run_polls(path, 150ms, [&](std::size_t i) {
            if (i == 3) std::remove(path.c_str());
        });
        EXPECT_EQ(run.result, PollResult::give_up);
        EXPECT_EQ(run.sleeps, 4u);
    }
    {
        SCOPED_TRACE("never there");
        const PollRun run = run_polls(dir.file("missing.jpg"));
        EXPECT_EQ(run.result, PollResult::give_up);
        EXPECT_EQ(run.sleeps, 0u);
    }
}

TEST(ReadinessPoll, WhatIsNoRegularFileIsNeverOpened) {
    // A folder is passed on after the short period (the announcement then
    // finds no regular file and sends nothing); a FIFO, which would block a
    // reader, has size 0 and is given up like an empty file.
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.file("folder.jpg").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.jpg").c_str(), 0644), 0);
    const PollRun folder = run_polls(dir.file("folder.jpg"));
    EXPECT_EQ(folder.result, PollResult::ready);
    EXPECT_EQ(folder.sleeps, 15u);
    const PollRun fifo = run_polls(dir.file("fifo.jpg"));
    EXPECT_EQ(fifo.result, PollResult::give_up);
    EXPECT_EQ(fifo.sleeps, 400u);
}
