// The folder watch on real folders in real time: the inotify notifier and
// the whole path from a file written into the folder to `photo-added`.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/folder_watcher.hpp"
#include "app/photo_watch.hpp"
#include "app/ready_queue.hpp"
#include "framework/headless/headless_app.hpp"
#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"
#include "support/watch_fixtures.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace std::chrono_literals;
using mf::WatchKind;
using mf::test::append_bytes;
using mf::test::jpeg_bytes;
using mf::test::png_bytes;
using mf::test::ScratchFolder;
using mf::test::wait_until;
using mf::test::write_bytes;

namespace {

// Records every notification the notifier hands over.
struct Collector {
    std::mutex mutex;
    std::vector<mf::WatchNotification> seen;

    mf::WatchHandler handler() {
        return [this](const mf::WatchNotification& n) {
            std::lock_guard lock(mutex);
            seen.push_back(n);
        };
    }
    bool has(WatchKind kind, const std::string& path) {
        std::lock_guard lock(mutex);
        for (const auto& n : seen)
            if (n && n->kind == kind && std::count(n->paths.begin(), n->paths.end(), path)) return true;
        return false;
    }
    // In a change: the listing of the start is none.
    bool mentions(const std::string& needle) {
        std::lock_guard lock(mutex);
        for (const auto& n : seen)
            if (n && n->kind != WatchKind::present)
                for (const auto& p : n->paths)
                    if (p.find(needle) != std::string::npos) return true;
        return false;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return seen.size();
    }
};

std::unique_ptr<mf::FolderWatcher> start(const std::string& folder, mf::WatchHandler handler) {
    auto w = mf::FolderWatcher::start(folder, std::move(handler));
    EXPECT_TRUE(w.has_value()) << (w ? "" : w.error());
    return w ? std::move(*w) : nullptr;
}

std::vector<std::string> event_paths(const mf::fw::headless::HeadlessApp& app) {
    std::vector<std::string> out;
    for (const auto& e : app.events()) {
        EXPECT_EQ(e.name, "photo-added");
        out.push_back(nlohmann::json::parse(e.payload_json)["path"]);
    }
    return out;
}

// A photo watch on `dir`, with its own readiness workers, whose seen set the
// test can look into. Announcements reach the page on the main thread, which
// the test plays by driving the main queue.
struct PhotoWatch {
    mf::fw::headless::HeadlessApp app;
    mf::ReadyQueue queue{app};
    std::shared_ptr<mf::WatchScope> scope;
    std::unique_ptr<mf::FolderWatcher> watcher;

    explicit PhotoWatch(const std::string& dir, const std::vector<std::string>& listed = {})
        : scope(std::make_shared<mf::WatchScope>(mf::FolderId{}, listed)) {
        auto w = mf::start_photo_watch(dir, queue, scope);
        EXPECT_TRUE(w.has_value()) << (w ? "" : w.error());
        if (w) watcher = std::move(*w);
    }
    mf::SeenPaths& seen() { return scope->seen; }
    bool wait_for_events(std::size_t count, std::chrono::milliseconds timeout) {
        return app.main_queue().run_until([&] { return app.events().size() >= count; }, timeout);
    }
    // Drops the watcher, then waits until nothing is pending and delivers
    // what was announced.
    void finish() {
        watcher.reset();
        ASSERT_TRUE(wait_until([&] { return queue.pending() == 0; }, 90s)) << "photos still pending";
        app.main_queue().run_until_idle(200ms, 5s);
    }
};

// A camera-like JPEG: an EXIF block holding a preview JPEG (whose own FF D9
// stands early in the file), then the main image.
mf::test::Bytes camera_jpeg(std::uint32_t width = 640, std::uint32_t height = 480) {
    const auto preview = mf::test::jpeg_bytes(mf::test::JpegSpec{.width = 160, .height = 120});
    return mf::test::jpeg_bytes(mf::test::JpegSpec{
        .width = width, .height = height, .segments = {{0xE1, mf::test::exif_payload({.preview = preview})}}});
}

// Writes `bytes` into `path` in `parts` pieces `pause` apart, checking before
// the last one that nothing was announced yet. With `preset`, the file's
// size is set first and the bytes written over it, as network copies do.
void write_slowly(PhotoWatch& watch, const std::string& path, const mf::test::Bytes& bytes,
                  const std::vector<std::size_t>& cuts, std::chrono::milliseconds pause, bool preset = false) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    if (preset) {
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    }
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
        if (i == cuts.size()) {
            watch.app.main_queue().run_until_idle(50ms, 1s);
            EXPECT_TRUE(watch.app.events().empty()) << "announced before the last byte";
        }
        ASSERT_EQ(::pwrite(fd, bytes.data() + from, to - from, static_cast<off_t>(from)),
                  static_cast<ssize_t>(to - from));
        from = to;
        if (i < cuts.size()) {
            // Keep delivering while the writer pauses, as the app would.
            watch.app.main_queue().run_until([] { return false; }, pause);
        }
    }
    ::close(fd);
}

// Evenly spaced cut points.
std::vector<std::size_t> even_cuts(std::size_t size, std::size_t parts, std::size_t from = 0) {
    std::vector<std::size_t> out;
    for (std::size_t i = 1; i < parts; ++i) out.push_back(from + (size - from) * i / parts);
    return out;
}

}  // namespace

TEST(FolderWatcher, ReportsCreateAndModifyOfDirectEntries) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    write_bytes(dir.file("before.txt"), "old");
    Collector c;
    auto w = start(dir.path(), c.handler());
    ASSERT_TRUE(w);

    write_bytes(dir.file("sub/deep.jpg"), jpeg_bytes());
    write_bytes(dir.file("a.part"), jpeg_bytes());
    ASSERT_TRUE(wait_until([&] { return c.has(WatchKind::create, dir.file("a.part")); }));
    EXPECT_TRUE(wait_until([&] { return c.has(WatchKind::modify, dir.file("a.part")); }));

    // A rename is a modification of the old and of the new name.
    ASSERT_EQ(::rename(dir.file("a.part").c_str(), dir.file("a.jpg").c_str()), 0);
    EXPECT_TRUE(wait_until([&] { return c.has(WatchKind::modify, dir.file("a.jpg")); }));
    EXPECT_TRUE(c.has(WatchKind::modify, dir.file("a.part")));

    // Attribute changes count as modifications too.
    write_bytes(dir.file("attr.jpg"), "x");
    ASSERT_TRUE(wait_until([&] { return c.has(WatchKind::create, dir.file("attr.jpg")); }));
    ASSERT_EQ(::chmod(dir.file("attr.jpg").c_str(), 0600), 0);
    EXPECT_TRUE(wait_until([&] { return c.has(WatchKind::modify, dir.file("attr.jpg")); }));

    std::remove(dir.file("attr.jpg").c_str());
    EXPECT_TRUE(wait_until([&] { return c.has(WatchKind::remove, dir.file("attr.jpg")); }));

    // Nothing from the subfolder, nothing replayed from before the start.
    EXPECT_FALSE(c.mentions("deep.jpg"));
    EXPECT_FALSE(c.mentions("before.txt"));
    std::lock_guard lock(c.mutex);
    for (const auto& n : c.seen) {
        ASSERT_TRUE(n.has_value()) << n.error();
        for (const auto& p : n->paths) EXPECT_EQ(p.rfind(dir.path() + "/", 0), 0u) << p;
    }
}

TEST(FolderWatcher, PathsJoinTheFolderTextAsGiven) {
    ScratchFolder dir;
    Collector c;
    auto w = start(dir.path() + "/", c.handler());
    ASSERT_TRUE(w);
    write_bytes(dir.file("x.jpg"), "x");
    EXPECT_TRUE(wait_until([&] { return c.has(WatchKind::create, dir.path() + "/x.jpg"); }));
}

TEST(FolderWatcher, StartFailuresCarryTheSystemText) {
    ScratchFolder dir;
    write_bytes(dir.file("file.jpg"), "x");
    struct Case {
        std::string folder;
        std::string error;
    };
    const Case cases[] = {
        {dir.file("missing"), "inotify_add_watch: No such file or directory (os error 2)"},
        {dir.file("file.jpg"), "inotify_add_watch: Not a directory (os error 20)"},
        {"", "inotify_add_watch: No such file or directory (os error 2)"},
    };
    for (const Case& c : cases) {
        auto w = mf::FolderWatcher::start(c.folder, [](const mf::WatchNotification&) {});
        ASSERT_FALSE(w.has_value()) << c.folder;
        EXPECT_EQ(w.error(), c.error);
    }
}

TEST(FolderWatcher, DropWaitsForTheRunningCallbackAndStopsDelivery) {
    ScratchFolder dir;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    std::atomic<bool> callback_done{false};
    auto w = start(dir.path(), [&](const mf::WatchNotification&) {
        if (calls++ == 0) {
            entered.set_value();
            released.wait();
            callback_done = true;
        }
    });
    ASSERT_TRUE(w);
    write_bytes(dir.file("a.jpg"), "x");
    entered.get_future().wait();

    std::atomic<bool> dropped{false};
    bool done_when_dropped = false;
    std::thread dropper([&] {
        w.reset();
        done_when_dropped = callback_done;
        dropped = true;
    });
    EXPECT_FALSE(wait_until([&] { return dropped.load(); }, 200ms)) << "drop returned during a callback";
    release.set_value();
    dropper.join();
    EXPECT_TRUE(done_when_dropped);

    const int after_drop = calls;
    write_bytes(dir.file("b.jpg"), "x");
    write_bytes(dir.file("c.jpg"), "x");
    std::this_thread::sleep_for(100ms);  // a notifier still alive would call within this
    EXPECT_EQ(calls, after_drop);
}

TEST(FolderWatcher, QueueOverflowReportsEveryEntryAgain) {
    ScratchFolder dir;
    int max_queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> max_queued;
    // Three events per file (create, modify, close): enough to overflow.
    const int files = max_queued / 3 + 500;

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Collector c;
    auto inner = c.handler();
    auto w = start(dir.path(), [&](const mf::WatchNotification& n) {
        released.wait();  // hold the notifier back so its queue fills
        inner(n);
    });
    ASSERT_TRUE(w);
    for (int i = 0; i < files; ++i) write_bytes(dir.file("f" + std::to_string(i) + ".txt"), "x");
    release.set_value();

    const std::string last = dir.file("f" + std::to_string(files - 1) + ".txt");
    ASSERT_TRUE(wait_until([&] { return c.has(WatchKind::modify, last); }, 30s));
    std::lock_guard lock(c.mutex);
    std::set<std::string> reported;
    for (const auto& n : c.seen)
        if (n) reported.insert(n->paths.begin(), n->paths.end());
    EXPECT_EQ(reported.size(), static_cast<std::size_t>(files));
}

TEST(PhotoWatch, CompleteJpegCopiedInIsAnnouncedOnce) {
    ScratchFolder dir, outside;
    write_bytes(outside.file("src.jpg"), jpeg_bytes(200000));
    PhotoWatch watch(dir.path());
    const auto copied = std::chrono::steady_clock::now();
    std::filesystem::copy_file(outside.file("src.jpg"), dir.file("IMG_1.jpg"));
    ASSERT_TRUE(watch.wait_for_events(1, 10s));
    // The first poll only notes size and time.
    EXPECT_GE(std::chrono::steady_clock::now() - copied, 150ms);

    // Touched again after the announcement: not announced twice.
    append_bytes(dir.file("IMG_1.jpg"), "more");
    ASSERT_EQ(::chmod(dir.file("IMG_1.jpg").c_str(), 0600), 0);
    watch.finish();
    const auto events = watch.app.events();
    ASSERT_EQ(events.size(), 1u);
    const auto payload = nlohmann::json::parse(events[0].payload_json);
    EXPECT_EQ(payload["name"], "IMG_1.jpg");
    EXPECT_EQ(payload["path"], dir.file("IMG_1.jpg"));
}

// Writers that pause where the old end check was fooled, each announced once
// and only after its last byte.
TEST(PhotoWatch, PhotosWrittenWithPausesAreAnnouncedAfterTheirLastByte) {
    const auto camera = camera_jpeg();
    const auto preview = mf::test::jpeg_bytes(mf::test::JpegSpec{.width = 160, .height = 120});
    const auto with_trailer = mf::test::mpf_jpeg_bytes(camera, {preview});
    const std::size_t main_end = with_trailer.size() - preview.size();
    // Where the embedded preview ends, its FF D9 the last bytes written.
    const auto at = std::search(camera.begin(), camera.end(), preview.begin(), preview.end());
    ASSERT_NE(at, camera.end());
    const std::size_t preview_end = static_cast<std::size_t>(at - camera.begin()) + preview.size();
    struct Case {
        const char* name;
        mf::test::Bytes bytes;
        std::vector<std::size_t> cuts;
        std::chrono::milliseconds pause;
        bool preset;
    };
    const Case cases[] = {
        {"paused-after-preview.jpg", camera, {preview_end}, 1200ms, false},
        {"preset-filled-over-4s.jpg", camera, even_cuts(camera.size(), 20), 200ms, true},
        {"trailer-written-slowly.jpg", with_trailer, even_cuts(with_trailer.size(), 5, main_end), 500ms, false},
        {"slow-writer.jpg", camera, even_cuts(camera.size(), 12), 250ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        PhotoWatch watch(dir.path());
        const std::string path = dir.file(c.name);
        write_slowly(watch, path, c.bytes, c.cuts, c.pause, c.preset);
        ASSERT_TRUE(watch.wait_for_events(1, 10s));
        watch.finish();
        EXPECT_EQ(event_paths(watch.app), std::vector<std::string>{path});
        EXPECT_EQ(std::filesystem::file_size(path), c.bytes.size());
    }
}

TEST(PhotoWatch, RenamedInPngAndJpegAreAnnounced) {
    ScratchFolder dir, outside;
    PhotoWatch watch(dir.path());
    // Written under a temporary name in the folder, then renamed.
    write_bytes(dir.file("shot.jpg.part"), jpeg_bytes());
    ASSERT_EQ(::rename(dir.file("shot.jpg.part").c_str(), dir.file("shot.jpg").c_str()), 0);
    // Moved in from another folder.
    write_bytes(outside.file("moved.png"), png_bytes());
    ASSERT_EQ(::rename(outside.file("moved.png").c_str(), dir.file("moved.png").c_str()), 0);
    ASSERT_TRUE(watch.wait_for_events(2, 10s));
    watch.finish();
    auto paths = event_paths(watch.app);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{dir.file("moved.png"), dir.file("shot.jpg")}));
}

TEST(PhotoWatch, IgnoresHiddenOtherSubfolderAndFolderEntries) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    write_bytes(dir.file("listed.jpg"), jpeg_bytes());
    PhotoWatch watch(dir.path(), {dir.file("listed.jpg")});
    write_bytes(dir.file(".hidden.jpg"), jpeg_bytes());
    write_bytes(dir.file("notes.txt"), jpeg_bytes());
    write_bytes(dir.file("photo.heic"), jpeg_bytes());
    write_bytes(dir.file("sub/inner.jpg"), jpeg_bytes());
    ASSERT_EQ(::mkdir(dir.file("folder.jpg").c_str(), 0755), 0);
    append_bytes(dir.file("listed.jpg"), "x");  // listed: never examined
    write_bytes(dir.file("sentinel.jpg"), jpeg_bytes());
    ASSERT_TRUE(watch.wait_for_events(1, 10s));
    watch.finish();  // the folder's own wait ends after the short period
    EXPECT_EQ(event_paths(watch.app), std::vector<std::string>{dir.file("sentinel.jpg")});
    EXPECT_TRUE(watch.seen().contains(dir.file("folder.jpg")));
    EXPECT_FALSE(watch.seen().contains(dir.file("sub/inner.jpg")));
}

TEST(PhotoWatch, FiveHundredPhotosDroppedAtOnceAreEachAnnouncedOnce) {
    ScratchFolder dir, staging;
    constexpr int kCount = 500;
    const std::string bytes = jpeg_bytes(3000);
    for (int i = 0; i < kCount; ++i) write_bytes(staging.file("p" + std::to_string(i) + ".jpg"), bytes);
    PhotoWatch watch(dir.path());
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        ASSERT_EQ(::rename(staging.file(name).c_str(), dir.file(name).c_str()), 0);
    }
    ASSERT_TRUE(watch.wait_for_events(kCount, 60s)) << watch.app.events().size();
    watch.finish();
    auto paths = event_paths(watch.app);
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), static_cast<std::size_t>(kCount));
}

TEST(PhotoWatch, PhotosArrivingDuringAQueueOverflowAreNotLost) {
    ScratchFolder dir;
    int max_queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> max_queued;
    const int noise = max_queued / 3 + 500;
    constexpr int kPhotos = 40;

    mf::fw::headless::HeadlessApp app;
    mf::ReadyQueue queue(app);
    auto scope = std::make_shared<mf::WatchScope>(mf::FolderId{});
    mf::PhotoStamps stamps;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The photo watch's handler, held back until the queue has overflowed.
    auto w = start(dir.path(), [&](const mf::WatchNotification& n) {
        released.wait();
        mf::on_watch_event(n, queue, scope, stamps);
    });
    ASSERT_TRUE(w);
    for (int i = 0; i < noise; ++i) {
        write_bytes(dir.file("n" + std::to_string(i) + ".txt"), "x");
        if (i % (noise / kPhotos) == 0 && i / (noise / kPhotos) < kPhotos)
            write_bytes(dir.file("p" + std::to_string(i) + ".jpg"), jpeg_bytes());
    }
    release.set_value();
    ASSERT_TRUE(app.main_queue().run_until([&] { return app.events().size() >= kPhotos; }, 30s)) << app.events().size();
    w.reset();
    ASSERT_TRUE(wait_until([&] { return queue.pending() == 0; }));
    app.main_queue().run_until_idle(200ms, 5s);
    auto paths = event_paths(app);
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(kPhotos));
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), static_cast<std::size_t>(kPhotos));
}

TEST(PhotoWatch, PhotoPendingWhenTheWatchStopsIsStillAnnounced) {
    ScratchFolder dir;
    PhotoWatch watch(dir.path());
    const std::string path = dir.file("pending.jpg");
    write_bytes(path, jpeg_bytes(5000, false));
    ASSERT_TRUE(wait_until([&] { return watch.seen().contains(path); }));
    watch.watcher.reset();
    append_bytes(path, std::string("\xFF\xD9", 2));
    ASSERT_TRUE(watch.wait_for_events(1, 10s));
    watch.finish();
    EXPECT_EQ(event_paths(watch.app), std::vector<std::string>{path});
}

// Before, the watch died with its folder: after `rm -rf` and `mkdir` of the
// same path, or a move away and back, no change was reported ever again.
TEST(FolderWatcher, KeepsWatchingThePathWhenTheFolderGoesAndComesBack) {
    ScratchFolder root;
    const std::string folder = root.file("shoot");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    write_bytes(folder + "/old.jpg", "x");
    Collector c;
    auto w = start(folder, c.handler());
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_until([&] { return c.has(WatchKind::present, folder + "/old.jpg"); }));

    // Removed, and made again with a photo in it: listed as back, then watched.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    write_bytes(folder + "/during.jpg", "x");
    ASSERT_TRUE(wait_until([&] { return c.has(WatchKind::back, folder + "/during.jpg"); }, 5s));
    write_bytes(folder + "/after.jpg", "x");
    EXPECT_TRUE(wait_until([&] { return c.has(WatchKind::create, folder + "/after.jpg"); }));

    // Moved away: what happens where it went is not reported under our path.
    ASSERT_EQ(::rename(folder.c_str(), root.file("away").c_str()), 0);
    write_bytes(root.file("away/elsewhere.jpg"), "x");
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(c.mentions("elsewhere.jpg"));
    // Back at its path: listed with what it holds, and watched again.
    ASSERT_EQ(::rename(root.file("away").c_str(), folder.c_str()), 0);
    ASSERT_TRUE(wait_until([&] { return c.has(WatchKind::back, folder + "/elsewhere.jpg"); }, 5s));
    write_bytes(folder + "/last.jpg", "x");
    EXPECT_TRUE(wait_until([&] { return c.has(WatchKind::create, folder + "/last.jpg"); }));

    // A file standing at the path is no folder to watch: still waiting.
    std::filesystem::remove_all(folder);
    write_bytes(folder, "not a folder");
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(::unlink(folder.c_str()), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    write_bytes(folder + "/final.jpg", "x");
    EXPECT_TRUE(wait_until([&] { return c.mentions("final.jpg"); }, 5s));
    std::lock_guard lock(c.mutex);
    for (const auto& n : c.seen) EXPECT_TRUE(n.has_value()) << n.error();
}

namespace {

// A photo watch whose test knows when the start's listing was handled (the
// stamps of what the folder held are taken then), on a folder `shoot` that
// the test removes, moves and makes again.
struct RestoredWatch {
    ScratchFolder root, staging;
    const std::string folder = root.file("shoot");
    mf::fw::headless::HeadlessApp app;
    mf::ReadyQueue queue{app};
    std::shared_ptr<mf::WatchScope> scope;
    mf::PhotoStamps stamps;
    std::atomic<bool> listed{false};
    std::unique_ptr<mf::FolderWatcher> watcher;

    // `names` are in the folder before the watch starts, listed as open_folder lists them.
    explicit RestoredWatch(const std::vector<std::string>& names) {
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        std::vector<std::string> paths;
        for (const auto& name : names) {
            write_bytes(file(name), jpeg_bytes());
            paths.push_back(file(name));
        }
        scope = std::make_shared<mf::WatchScope>(mf::FolderId{}, paths);
        watcher = start(folder, [this](const mf::WatchNotification& n) {
            mf::on_watch_event(n, queue, scope, stamps);
            if (n && n->kind == WatchKind::present) listed = true;
        });
        EXPECT_TRUE(wait_until([&] { return listed.load(); }));
    }
    ~RestoredWatch() { watcher.reset(); }

    std::string file(const std::string& name) const { return folder + "/" + name; }
    // A whole photo written elsewhere, then renamed in, as cameras' software does.
    void rename_in(const std::string& name, const std::string& bytes) {
        write_bytes(staging.file(name), bytes);
        ASSERT_EQ(::rename(staging.file(name).c_str(), file(name).c_str()), 0);
    }
    bool wait_for_events(std::size_t count, std::chrono::milliseconds timeout = 10s) {
        return app.main_queue().run_until([&] { return app.events().size() >= count; }, timeout);
    }
    // Waits out the folder's next look and readiness, then delivers what was
    // announced (duplicates included).
    std::vector<std::string> settle() {
        app.main_queue().run_until([] { return false; }, 1500ms);
        EXPECT_TRUE(wait_until([&] { return queue.pending() == 0; }, 30s));
        app.main_queue().run_until_idle(300ms, 5s);
        return event_paths(app);
    }
};

}  // namespace

TEST(PhotoWatch, FolderRemovedAndMadeAgainThenAPhotoRenamedInIsAnnouncedOnce) {
    RestoredWatch watch({"listed.jpg"});
    std::filesystem::remove_all(watch.folder);
    ASSERT_EQ(::mkdir(watch.folder.c_str(), 0755), 0);
    // The folder is looked for about once a second: give it that long.
    std::this_thread::sleep_for(1500ms);
    watch.rename_in("new.jpg", jpeg_bytes(2000));
    ASSERT_TRUE(watch.wait_for_events(1));
    EXPECT_EQ(watch.settle(), std::vector<std::string>{watch.file("new.jpg")});
}

// Photos in the folder when it comes back are announced like new ones; a name
// seen before it went away only when its file is another one.
TEST(PhotoWatch, WhatTheFolderHoldsWhenItIsBackIsAnnouncedOnceUnlessUnchanged) {
    RestoredWatch watch({"listed.jpg", "touched.jpg", "replaced.jpg"});
    watch.rename_in("announced.jpg", jpeg_bytes(1500));
    ASSERT_TRUE(watch.wait_for_events(1));

    // Moved away, and changed where it went.
    const std::string away = watch.root.file("away");
    ASSERT_EQ(::rename(watch.folder.c_str(), away.c_str()), 0);
    write_bytes(away + "/while away.jpg", jpeg_bytes());
    append_bytes(away + "/touched.jpg", "more");                    // another size
    write_bytes(watch.staging.file("replaced.jpg"), jpeg_bytes());  // same size, another inode
    ASSERT_EQ(::rename(watch.staging.file("replaced.jpg").c_str(), (away + "/replaced.jpg").c_str()), 0);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(::rename(away.c_str(), watch.folder.c_str()), 0);

    ASSERT_TRUE(watch.wait_for_events(4));
    auto paths = watch.settle();
    std::sort(paths.begin() + 1, paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{watch.file("announced.jpg"), watch.file("replaced.jpg"),
                                               watch.file("touched.jpg"), watch.file("while away.jpg")}));
}

// The folder removed after its photos were moved out, made again, and the
// same files moved back: nothing is new. A photo announced before and written
// anew under its name is.
TEST(PhotoWatch, SameFilesInAFolderMadeAgainAreNotAnnouncedTwice) {
    RestoredWatch watch({"listed.jpg"});
    watch.rename_in("announced.jpg", jpeg_bytes(1500));
    ASSERT_TRUE(watch.wait_for_events(1));
    watch.app.main_queue().run_until_idle(100ms, 2s);

    ScratchFolder keep;
    for (const char* name : {"listed.jpg", "announced.jpg"})
        ASSERT_EQ(::rename(watch.file(name).c_str(), keep.file(name).c_str()), 0);
    std::filesystem::remove_all(watch.folder);
    std::this_thread::sleep_for(1200ms);  // gone for one look at least
    ASSERT_EQ(::mkdir(watch.folder.c_str(), 0755), 0);
    for (const char* name : {"listed.jpg", "announced.jpg"})
        ASSERT_EQ(::rename(keep.file(name).c_str(), watch.file(name).c_str()), 0);
    std::this_thread::sleep_for(1500ms);
    watch.app.main_queue().run_until_idle(300ms, 5s);
    EXPECT_EQ(event_paths(watch.app), std::vector<std::string>{watch.file("announced.jpg")});

    // Gone with the folder, then written anew under its name once the folder
    // is back: another file, announced again.
    std::filesystem::remove_all(watch.folder);
    ASSERT_EQ(::mkdir(watch.folder.c_str(), 0755), 0);
    watch.rename_in("announced.jpg", jpeg_bytes(2500));
    ASSERT_TRUE(watch.wait_for_events(2));
    EXPECT_EQ(watch.settle(), (std::vector<std::string>{watch.file("announced.jpg"), watch.file("announced.jpg")}));
}
