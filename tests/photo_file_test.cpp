// The Photo record of a file on disk, and joining a folder with a name.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

#include "photos/photo_file.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

using test::ScratchFolder;

// Sets only the modification time; UTIME_OMIT leaves the access time as it is. A failing ASSERT
// here returns from this helper only, and its message shows errno.
void set_mtime(const std::string& path, time_t sec, long nsec) {
    const timespec times[2] = {{0, UTIME_OMIT}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << errno;
}

TEST(PhotoFromPath, ModificationTimeInWholeMilliseconds) {
    struct Row {
        time_t sec;
        long nsec;
        std::uint64_t mtime;
    };
    // Expected times are whole milliseconds, cut down and not rounded: 1 s and 999,500,000 ns give
    // 1999, not 2000. Both times before the epoch are expected as 0.
    const Row rows[] = {
        {1, 999'500'000, 1999},  // the sub-millisecond part is dropped
        {0, 0, 0},               // the epoch itself
        {1'700'000'000, 123'456'789, 1'700'000'000'123},
        {-1, 0, 0},                       // 1969
        {-86'400 * 365, 500'000'000, 0},  // long before the epoch
    };
    // One file serves every row, and each row only resets its time.
    ScratchFolder dir;
    dir.write("a.jpg", "x");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.sec) + "s " + std::to_string(r.nsec) + "ns");
        set_mtime(dir.file("a.jpg"), r.sec, r.nsec);
        const auto photo = photo_from_path(dir.file("a.jpg"));
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->mtime, r.mtime);
        EXPECT_EQ(photo->name, "a.jpg");
        EXPECT_EQ(photo->path, dir.file("a.jpg"));
    }
}

TEST(PhotoFromPath, IllFormedNameBytesBecomeReplacementCharacters) {
    ScratchFolder dir;
    // The literal is split so the hex escape ends after FF; written as one piece, the b after it
    // would be read as a further hex digit.
    dir.write(
        "a\xFF"
        "b.jpg",
        "x");
    const auto photo =
        photo_from_path(dir.file("a\xFF"
                                 "b.jpg"));
    ASSERT_TRUE(photo);
    // EF BF BD is the UTF-8 form of U+FFFD, which takes the place of the invalid byte in the name
    // and in the path alike.
    EXPECT_EQ(photo->name,
              "a\xEF\xBF\xBD"
              "b.jpg");
    EXPECT_EQ(photo->path, dir.path() +
                               "/a\xEF\xBF\xBD"
                               "b.jpg");
}

TEST(PhotoFromPath, PathKeptAsGivenNameIsTheLastComponent) {
    ScratchFolder dir;
    dir.write("a.jpg", "x");
    // The doubled slash and the dot component stay in the path as given, not normalised.
    const std::string given = dir.path() + "//./a.jpg";
    const auto photo = photo_from_path(given);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->name, "a.jpg");
    EXPECT_EQ(photo->path, given);
}

TEST(PhotoFromPath, LinksAreFollowedOnlyRegularFilesGiveARecord) {
    ScratchFolder dir;
    dir.write("real.jpg", "x");
    set_mtime(dir.file("real.jpg"), 1000, 0);
    // A relative link target is resolved against the link's own folder.
    ASSERT_EQ(::symlink("real.jpg", dir.file("link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.jpg", dir.file("dangling.jpg").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("shot.jpg").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("shot.jpg", dir.file("dirlink.jpg").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe.jpg").c_str(), 0644), 0);

    const auto link = photo_from_path(dir.file("link.jpg"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->name, "link.jpg");
    EXPECT_EQ(link->path, dir.file("link.jpg"));
    // The time is the target's, 1000 s read as 1,000,000 ms, while the name and path stay the
    // link's.
    EXPECT_EQ(link->mtime, 1'000'000u);

    for (const char* name : {"dangling.jpg", "shot.jpg", "dirlink.jpg", "pipe.jpg", "missing.jpg"}) {
        EXPECT_FALSE(photo_from_path(dir.file(name))) << name;
    }
    // This names the scratch folder itself, a directory, so no record is expected.
    EXPECT_FALSE(photo_from_path(dir.file("shot.jpg/..")));
    // A NUL inside the string: a C path would end at it and name real.jpg, yet no record is
    // expected.
    EXPECT_FALSE(photo_from_path(dir.file("real.jpg") + std::string("\0", 1) + "x.jpg"));
    EXPECT_FALSE(photo_from_path("/"));
    EXPECT_FALSE(photo_from_path(""));
}

}  // namespace
}  // namespace mf
