#include "framework/local_photo.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using mf::test::ScratchFolder;

std::string be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v); }

// The start of a JPEG up to its frame header, and of a PNG up to its IHDR:
// all the scheme reads of a photo before serving it.
std::string jpeg_head(std::uint32_t width, std::uint32_t height) {
    return std::string("\xFF\xD8\xFF\xC0\x00\x11\x08", 7) + be16(height) + be16(width) + "\x03";
}
std::string png_head(std::uint32_t width, std::uint32_t height) {
    return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
           std::string("\x08\x02\x00\x00\x00", 5);
}

const std::string kPng = png_head(1, 1) + "rest of a png";
const std::string kJpeg = jpeg_head(2, 2) + "rest of a jpeg";

std::string served_type(const std::string& path) {
    auto r = mf::fw::open_local_photo(path);
    if (!r) return std::to_string(r.error().status);
    EXPECT_GE(r->fd.get(), 0);
    return std::string(r->mime_type);
}

// Bytes this process has read from files so far.
std::uint64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// Before, the type came from the name and any file a name pointed to was
// served: a script behind "x.jpg" could be run by a script tag.
TEST(LocalPhoto, OnlyPhotoBytesAreServedWithTheirOwnType) {
    ScratchFolder d;
    d.write("real.jpg", kJpeg);
    d.write("png named.jpg", kPng);
    d.write("jpeg named.png", kJpeg);
    d.write("script.jpg", "alert(1)");
    d.write("short.png", "\x89PN");
    d.write("empty.jpg", "");
    d.write("no frame header.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "rest of a jpeg");
    d.make_folder("folder.jpg");
    d.write("elsewhere", kPng);
    d.symlink(d.file("elsewhere"), "linked.png");
    d.symlink(d.file("script.jpg"), "linked script.png");
    d.symlink(d.file("gone"), "dangling.jpg");
    d.symlink("/dev/zero", "device.jpg");
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"real.jpg", "image/jpeg"},     {"png named.jpg", "image/png"}, {"jpeg named.png", "image/jpeg"},
        {"script.jpg", "415"},          {"short.png", "415"},           {"empty.jpg", "415"},
        {"no frame header.jpg", "415"}, {"folder.jpg", "404"},          {"linked.png", "image/png"},
        {"linked script.png", "415"},   {"dangling.jpg", "404"},        {"device.jpg", "404"},
        {"missing.jpg", "404"},
    };
    for (const auto& c : cases) EXPECT_EQ(served_type(d.file(c.name)), c.want) << c.name;

    auto r = mf::fw::open_local_photo(d.file("png named.jpg"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->size, kPng.size());
    std::string all(kPng.size() + 1, '\0');
    EXPECT_EQ(::read(r->fd.get(), all.data(), all.size()), static_cast<ssize_t>(kPng.size()));  // from the start
    all.resize(kPng.size());
    EXPECT_EQ(all, kPng);
}

// Before, a 2 GiB sparse file named .jpg was handed to the page, which held
// it and tried to decode it: gigabytes in the page process, both windows
// frozen for over a minute. A header claiming more pixels than the page can
// decode went the same way. Both are refused from their size or header alone,
// without reading the rest, while real photos of every size a camera writes
// are served.
TEST(LocalPhoto, GiantOrFakePhotosAreRefusedFromTheirHeader) {
    ScratchFolder d;
    d.write("giant.jpg", jpeg_head(4000, 3000));
    ASSERT_EQ(::truncate(d.file("giant.jpg").c_str(), off_t{2} << 30), 0);  // sparse: takes no disk
    d.write("just too long.jpg", jpeg_head(4000, 3000));
    ASSERT_EQ(::truncate(d.file("just too long.jpg").c_str(), static_cast<off_t>(mf::fw::kMaxPhotoBytes + 1)), 0);
    d.write("longest.jpg", jpeg_head(4000, 3000));
    ASSERT_EQ(::truncate(d.file("longest.jpg").c_str(), static_cast<off_t>(mf::fw::kMaxPhotoBytes)), 0);
    d.write("65500 squared.jpg", jpeg_head(65500, 65500));
    d.write("65500 squared.png", png_head(65500, 65500));
    d.write("four billion wide.png", png_head(0xFFFFFFFF, 1));
    d.write("100 megapixels.jpg", jpeg_head(11648, 8736));
    d.write("at the bound.png", png_head(16000, 10000));
    d.write("one line more.png", png_head(16000, 10001));
    d.write("no width.png", png_head(0, 100));
    d.write("height from DNL.jpg", jpeg_head(100, 0));
    mf::test::write_jpeg(d.file("real.jpg"), {.width = 64, .height = 48});
    static_assert(16000ull * 10000 == mf::fw::kMaxPhotoPixels);
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"giant.jpg", "413"},
        {"just too long.jpg", "413"},
        {"longest.jpg", "image/jpeg"},
        {"65500 squared.jpg", "413"},
        {"65500 squared.png", "413"},
        {"four billion wide.png", "413"},
        {"100 megapixels.jpg", "image/jpeg"},
        {"at the bound.png", "image/png"},
        {"one line more.png", "413"},
        {"no width.png", "415"},
        {"height from DNL.jpg", "415"},
        {"real.jpg", "image/jpeg"},
    };
    for (const auto& c : cases) {
        const std::uint64_t before = bytes_read();
        EXPECT_EQ(served_type(d.file(c.name)), c.want) << c.name;
        EXPECT_LT(bytes_read() - before, 64u * 1024) << c.name << ": read beyond its header";
    }
}

// Before, an unusual file opened on the UI thread waited for a writer when
// it was a FIFO: both windows froze.
TEST(LocalPhoto, FifoIsRefusedWithoutWaitingForAWriter) {
    ScratchFolder d;
    ASSERT_EQ(::mkfifo(d.file("x.jpg").c_str(), 0600), 0);
    auto done = std::async(std::launch::async, [&] { return served_type(d.file("x.jpg")); });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // Let the stuck open go so the test can end.
        const int w = ::open(d.file("x.jpg").c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
        ADD_FAILURE() << "opening a FIFO waited for a writer";
    }
    EXPECT_EQ(done.get(), "404");
}

// A photo handed over whole: every byte from the start, whatever was read of
// it before; what is left when the file shrank after it was opened; and a
// photo above the read-whole limit is not read at all (it is streamed instead).
TEST(LocalPhoto, ReadWholeGivesTheFileAsItIsNow) {
    ScratchFolder d;
    mf::fw::PhotoMemoryCap cap(mf::fw::kPhotoMemoryCapBytes);
    const std::string big_jpeg = kJpeg + std::string(300000, 'x') + "end";
    d.write("photo.jpg", big_jpeg);
    auto photo = mf::fw::open_local_photo(d.file("photo.jpg"));
    ASSERT_TRUE(photo);
    char skip[5];
    ASSERT_EQ(::read(photo->fd.get(), skip, sizeof skip), static_cast<ssize_t>(sizeof skip));
    {
        auto whole = mf::fw::read_local_photo(*photo, cap);
        ASSERT_TRUE(whole && *whole);
        EXPECT_EQ((*whole)->bytes(), big_jpeg);
        EXPECT_EQ(cap.in_use(), big_jpeg.size());
    }
    EXPECT_EQ(cap.in_use(), 0u);

    ASSERT_EQ(::truncate(d.file("photo.jpg").c_str(), 1000), 0);
    auto shrunk = mf::fw::read_local_photo(*photo, cap);
    ASSERT_TRUE(shrunk && *shrunk);
    EXPECT_EQ((*shrunk)->bytes(), big_jpeg.substr(0, 1000));
    shrunk->reset();

    photo->size = mf::fw::kReadWholeLimit + 1;
    auto too_large = mf::fw::read_local_photo(*photo, cap);
    ASSERT_TRUE(too_large);
    EXPECT_EQ(*too_large, nullptr);
    EXPECT_EQ(cap.in_use(), 0u);
}

// Before, 20 photos of 63 MiB asked at once were all read into memory: the
// application grew by 2 GB. Many photos asked at once from many threads are
// read whole only while the bytes in memory stay under the cap; the others are
// streamed, and each photo's share comes back when it is let go of.
TEST(LocalPhoto, BytesInMemoryAtOnceStayUnderTheCap) {
    ScratchFolder d;
    constexpr std::size_t kPhoto = 3 << 20;
    constexpr int kRequests = 24;
    d.write("photo.jpg", kJpeg + std::string(kPhoto - kJpeg.size(), 'x'));
    mf::fw::PhotoMemoryCap cap(10 << 20);  // space for three

    std::atomic<std::uint64_t> peak{0};
    std::atomic<int> whole{0}, streamed{0};
    std::barrier all_read(kRequests);
    std::vector<std::jthread> requests;
    for (int i = 0; i < kRequests; ++i)
        requests.emplace_back([&] {
            std::unique_ptr<mf::fw::WholePhoto> kept;
            if (auto photo = mf::fw::open_local_photo(d.file("photo.jpg"))) {
                auto got = mf::fw::read_local_photo(*photo, cap);
                EXPECT_TRUE(got);
                if (got) kept = std::move(*got);
            } else {
                ADD_FAILURE() << "not opened";
            }
            (kept ? whole : streamed) += 1;
            if (kept) {
                EXPECT_EQ(kept->bytes().size(), kPhoto);
            }
            std::uint64_t now = cap.in_use(), seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            all_read.arrive_and_wait();  // every request holds what it got
        });
    requests.clear();
    EXPECT_LE(peak.load(), cap.cap());
    EXPECT_EQ(whole.load(), 3);
    EXPECT_EQ(streamed.load(), kRequests - 3);
    EXPECT_EQ(cap.in_use(), 0u);

    // Once they are let go of, there is space again.
    auto photo = mf::fw::open_local_photo(d.file("photo.jpg"));
    ASSERT_TRUE(photo);
    auto again = mf::fw::read_local_photo(*photo, cap);
    ASSERT_TRUE(again && *again);
}

TEST(LocalPhoto, PhotoMemoryCapTakesOnlyWhatFits) {
    mf::fw::PhotoMemoryCap cap(100);
    EXPECT_TRUE(cap.try_take(60));
    EXPECT_FALSE(cap.try_take(41));
    EXPECT_TRUE(cap.try_take(40));
    EXPECT_FALSE(cap.try_take(1));
    cap.give_back(60);
    EXPECT_FALSE(cap.try_take(UINT64_MAX));  // no wrap-around
    EXPECT_TRUE(cap.try_take(60));
    EXPECT_EQ(cap.in_use(), 100u);
}

}  // namespace
