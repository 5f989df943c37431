// Replacing a file whole through a temporary file and a rename.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/atomic_write.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

using test::ScratchFolder;

TEST(WriteFileAtomic, CreatesAndReplacesWholeLeavingNoTemporary) {
    ScratchFolder folder;
    const std::string long_name = std::string(251, 'n') + ".xmp";  // 255 bytes: the longest name allowed
    for (const std::string& name : {std::string("list.csv"), long_name}) {
        const std::string path = folder.file(name);
        ASSERT_EQ(write_file_atomic(path, "a longer first content"), true) << name.size();
        ASSERT_EQ(write_file_atomic(path, "second"), true);
        EXPECT_EQ(folder.read(name), "second");
    }
    ASSERT_EQ(write_file_atomic(folder.file("empty"), ""), true);
    EXPECT_EQ(folder.read("empty"), "");
    EXPECT_EQ(folder.listing().size(), 3u) << "no temporary file left";
}

TEST(WriteFileAtomic, KeepExistingNeverReplaces) {
    ScratchFolder folder;
    WriteOptions once;
    once.keep_existing = true;
    EXPECT_EQ(write_file_atomic(folder.file("b.xmp.bak"), "first", once), true);
    EXPECT_EQ(write_file_atomic(folder.file("b.xmp.bak"), "second", once), false);
    EXPECT_EQ(folder.read("b.xmp.bak"), "first");
    folder.make_folder("dir.bak");
    EXPECT_EQ(write_file_atomic(folder.file("dir.bak"), "x", once), false);
    EXPECT_EQ(folder.listing().size(), 2u);
}

TEST(WriteFileAtomic, FollowsLinksLikeAnInPlaceWrite) {
    ScratchFolder folder;
    folder.make_folder("real");
    folder.write("real/target.xmp", "old");
    folder.symlink("real/target.xmp", "link.xmp");   // relative to the link's folder
    folder.symlink("real/new.xmp", "dangling.xmp");  // names a file not there yet
    ASSERT_TRUE(write_file_atomic(folder.file("link.xmp"), "new").has_value());
    ASSERT_TRUE(write_file_atomic(folder.file("dangling.xmp"), "made").has_value());
    EXPECT_EQ(folder.read("real/target.xmp"), "new");
    EXPECT_EQ(folder.read("real/new.xmp"), "made");
    struct stat st;
    ASSERT_EQ(::lstat((folder.file("link.xmp")).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(WriteFileAtomic, DurableAndFixedTemporaryName) {
    ScratchFolder folder;
    WriteOptions options;
    options.durable = true;
    options.temp_path = folder.file(".session.json.tmp");
    folder.write(".session.json.tmp", "stale leftover of an interrupted write");
    ASSERT_EQ(write_file_atomic(folder.file(".session.json"), "{}", options), true);
    EXPECT_EQ(folder.read(".session.json"), "{}");
    EXPECT_FALSE(folder.exists(".session.json.tmp"));
}

TEST(WriteFileAtomic, FailuresAreReportedAndLeaveTheOldFile) {
    ScratchFolder folder;
    folder.make_folder("dir");
    EXPECT_EQ(write_file_atomic(folder.file("absent/x"), "x").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(write_file_atomic(folder.file("dir"), "x").error(), "Is a directory (os error 21)");
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"dir"});

    folder.write("dir/kept.csv", "old");
    folder.open_to_everyone();
    ::chmod((folder.file("dir")).c_str(), 0555);
    const std::string error = test::run_unprivileged([&] {
        const auto written = write_file_atomic(folder.file("dir/kept.csv"), "new");
        return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(error, "Permission denied (os error 13)");
    EXPECT_EQ(folder.read("dir/kept.csv"), "old");
}

TEST(ReadWholeFile, ReadsBytesAndReportsErrors) {
    ScratchFolder folder;
    const std::string bytes("a\0b\xFF", 4);
    folder.write("f", bytes);
    folder.make_folder("d");
    EXPECT_EQ(read_whole_file(folder.file("f")).value(), bytes);
    EXPECT_EQ(read_whole_file(folder.file("absent")).error(), "No such file or directory (os error 2)");
    EXPECT_EQ(read_whole_file(folder.file("d")).error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace mf
