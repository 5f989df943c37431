#include "framework/local_photo.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "support/scratch_folder.hpp"

namespace {

using mf::test::ScratchFolder;

const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a png";
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "rest of a jpeg";

std::string served_type(const std::string& path) {
    auto r = mf::fw::open_local_photo(path);
    if (!r) return std::to_string(r.error().status);
    EXPECT_GE(r->fd.get(), 0);
    return std::string(r->mime_type);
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
        {"real.jpg", "image/jpeg"},   {"png named.jpg", "image/png"}, {"jpeg named.png", "image/jpeg"},
        {"script.jpg", "415"},        {"short.png", "415"},           {"empty.jpg", "415"},
        {"folder.jpg", "404"},        {"linked.png", "image/png"},    {"linked script.png", "415"},
        {"dangling.jpg", "404"},      {"device.jpg", "404"},          {"missing.jpg", "404"},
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

// Before, opening "x.jpg" that is a FIFO waited for a writer, on the UI
// thread: both windows froze.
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
// photo above the limit is not read at all (it is streamed instead).
TEST(LocalPhoto, ReadWholeGivesTheFileAsItIsNow) {
    ScratchFolder d;
    const std::string big_jpeg = kJpeg + std::string(300000, 'x') + "end";
    d.write("photo.jpg", big_jpeg);
    auto photo = mf::fw::open_local_photo(d.file("photo.jpg"));
    ASSERT_TRUE(photo);
    char skip[5];
    ASSERT_EQ(::read(photo->fd.get(), skip, sizeof skip), static_cast<ssize_t>(sizeof skip));
    auto whole = mf::fw::read_local_photo(*photo);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, big_jpeg);

    ASSERT_EQ(::truncate(d.file("photo.jpg").c_str(), 1000), 0);
    auto shrunk = mf::fw::read_local_photo(*photo);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(*shrunk, big_jpeg.substr(0, 1000));

    photo->size = mf::fw::kReadWholeLimit + 1;
    auto too_large = mf::fw::read_local_photo(*photo);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().status, 413);
}

}  // namespace
