// Replacing a file whole through a temporary file and a rename.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "base/atomic_write.hpp"
#include "support/planted_names.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

using test::ScratchFolder;

// Each write replaces the file whole. Reading back the shorter second text proves the old file was
// not overwritten in place, which would leave a tail of the longer first text.
TEST(WriteFileAtomic, CreatesAndReplacesWholeLeavingNoTemporary) {
    ScratchFolder folder;
    // 251 + 4 = 255 bytes. A temporary name made by lengthening this one would be too long, so
    // success here shows the write still works when the name is already at the limit.
    const std::string long_name = std::string(251, 'n') + ".xmp";  // 255 bytes: the longest name allowed
    for (const std::string& name : {std::string("list.csv"), long_name}) {
        const std::string path = folder.file(name);
        ASSERT_EQ(write_file_atomic(path, "a longer first content"), true) << name.size();
        ASSERT_EQ(write_file_atomic(path, "second"), true);
        EXPECT_EQ(folder.read(name), "second");
    }
    ASSERT_EQ(write_file_atomic(folder.file("empty"), ""), true);
    EXPECT_EQ(folder.read("empty"), "");
    // Three entries: list.csv, the long name and "empty"; any leftover temporary file would raise
    // the count.
    EXPECT_EQ(folder.listing().size(), 3u) << "no temporary file left";
}

TEST(WriteFileAtomic, KeepExistingNeverReplaces) {
    ScratchFolder folder;
    WriteOptions once;
    once.keep_existing = true;
    // With keep_existing the result is a value: true when this call created the file, false when
    // something was already there. A refusal is not an error.
    EXPECT_EQ(write_file_atomic(folder.file("b.xmp.bak"), "first", once), true);
    EXPECT_EQ(write_file_atomic(folder.file("b.xmp.bak"), "second", once), false);
    EXPECT_EQ(folder.read("b.xmp.bak"), "first");
    folder.make_folder("dir.bak");
    // A folder at the path also counts as existing, and it is left as it is.
    EXPECT_EQ(write_file_atomic(folder.file("dir.bak"), "x", once), false);
    EXPECT_EQ(folder.listing().size(), 2u);
}

TEST(WriteFileAtomic, ALinkAtThePathIsReplacedNeverWrittenThrough) {
    ScratchFolder folder;
    folder.make_folder("real");
    folder.write("real/target.xmp", "old");
    // The link target is relative, so it resolves inside the scratch folder.
    folder.symlink("real/target.xmp", "link.xmp");   // relative to the link's folder
    folder.symlink("real/new.xmp", "dangling.xmp");  // names a file not there yet
    ASSERT_EQ(write_file_atomic(folder.file("link.xmp"), "new"), true);
    ASSERT_EQ(write_file_atomic(folder.file("dangling.xmp"), "made"), true);
    EXPECT_EQ(folder.read("real/target.xmp"), "old");
    EXPECT_FALSE(folder.exists("real/new.xmp"));
    for (const char* name : {"link.xmp", "dangling.xmp"}) {
        struct stat st;
        // lstat does not follow links, so S_ISREG shows that the name itself is now a regular file
        // and no longer a link.
        ASSERT_EQ(::lstat(folder.file(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    }
    EXPECT_EQ(folder.read("link.xmp"), "new");
    EXPECT_EQ(folder.read("dangling.xmp"), "made");
}

// Before, a write could go through a fixed temporary name opened with
// truncation: whatever was planted there was followed, truncated or hung on.
TEST(WriteFileAtomic, PlantedTemporaryNamesAreNeverOpened) {
    // Both modes must avoid the planted names.
    for (const bool durable : {false, true}) {
        ScratchFolder folder, outside;
        const std::string path = folder.file("list.csv");
        // Predicts the next 12 temporary names a write to this path would try. Things planted at
        // those names reach into the "outside" folder, and traps_changed returns an empty string
        // when nothing there was touched.
        const auto traps = test::next_temp_names(path, 12);
        test::plant_traps(traps, outside);
        WriteOptions options;
        options.durable = durable;
        ASSERT_EQ(write_file_atomic(path, "row;\n", options), true) << durable;
        EXPECT_EQ(folder.read("list.csv"), "row;\n");
        EXPECT_EQ(test::traps_changed(traps, outside), "");
        // The planted entries stay and only list.csv is added.
        EXPECT_EQ(folder.listing().size(), traps.size() + 1) << "no temporary file left";
    }
}

TEST(WriteFileAtomic, ConcurrentWritersLeaveOneWholeContent) {
    ScratchFolder folder;
    const std::string path = folder.file("list.csv");
    // A 70,000-byte content against a 3-byte one makes a torn or mixed read show up as a wrong
    // length.
    const std::string a(70'000, 'a');
    const std::string b(3, 'b');
    ASSERT_EQ(write_file_atomic(path, a), true);
    std::atomic<bool> failed = false;
    const auto writer = [&](const std::string& text) {
        for (int i = 0; i < 200; ++i)
            if (!write_file_atomic(path, text)) failed = true;
    };
    std::thread first(writer, a), second(writer, b);
    std::string seen;
    // The reader stops at the first content that is neither whole text, and the check after the
    // joins reports it.
    for (int i = 0; i < 200; ++i) {
        seen = folder.read("list.csv");
        if (seen != a && seen != b) break;
    }
    first.join();
    second.join();
    EXPECT_FALSE(failed);
    EXPECT_TRUE(seen == a || seen == b) << seen.size() << " bytes read";
    const std::string last = folder.read("list.csv");
    EXPECT_TRUE(last == a || last == b) << last.size() << " bytes at the end";
    // After 400 writes from two threads, only list.csv remains and no temporary file.
    EXPECT_EQ(folder.listing().size(), 1u);
}

TEST(WriteFileAtomic, FailuresAreReportedAndLeaveTheOldFile) {
    ScratchFolder folder;
    folder.make_folder("dir");
    // Errors read as the system message followed by "(os error N)".
    EXPECT_EQ(write_file_atomic(folder.file("absent/x"), "x").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(write_file_atomic(folder.file("dir"), "x").error(), "Is a directory (os error 21)");
    // Failed writes leave nothing behind in the folder.
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"dir"});

    folder.write("dir/kept.csv", "old");
    // The folder is opened to every user so an unprivileged run can reach it. Mode 0555 on dir
    // removes write permission, so nothing new can be created inside it.
    folder.open_to_everyone();
    ::chmod((folder.file("dir")).c_str(), 0555);
    // Runs the write without privileges, since a privileged process would get past the 0555 mode;
    // the lambda's string is returned here.
    const std::string error = test::run_unprivileged([&] {
        const auto written = write_file_atomic(folder.file("dir/kept.csv"), "new");
        return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(error, "Permission denied (os error 13)");
    EXPECT_EQ(folder.read("dir/kept.csv"), "old");
}

TEST(ReadWholeFile, ReadsBytesAndReportsErrors) {
    ScratchFolder folder;
    // The explicit length of 4 keeps the embedded NUL and the 0xFF byte in the content.
    const std::string bytes("a\0b\xFF", 4);
    folder.write("f", bytes);
    folder.make_folder("d");
    EXPECT_EQ(read_whole_file(folder.file("f")).value(), bytes);
    EXPECT_EQ(read_whole_file(folder.file("absent")).error(), "No such file or directory (os error 2)");
    EXPECT_EQ(read_whole_file(folder.file("d")).error(), "Is a directory (os error 21)");
}

TEST(ReadWholeFile, RegularOnlyRefusesWhatIsNoRegularFileWithoutBlocking) {
    ScratchFolder folder;
    folder.write("f", "content");
    // This file is 1 MiB plus one byte, just over the limit used below.
    folder.write("big", std::string((1 << 20) + 1, 'x'));
    folder.make_folder("d");
    folder.symlink("f", "link");
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0666), 0);
    ::symlink(folder.file("fifo").c_str(), folder.file("link-to-fifo").c_str());
    // strict refuses a link at the path; through follows it and judges the file it names. Neither
    // opens a FIFO, since opening one to read could block until a writer appears.
    const ReadOptions strict{.regular_only = true};
    const ReadOptions through{.regular_only = true, .follow_link = true};
    struct Case {
        const char* name;
        ReadOptions options;
        std::string expected;  // the content, or "error: " and the text
    };
    const std::string at = folder.path() + "/";
    const Case cases[] = {
        {"f", strict, "content"},
        {"link", strict, "error: " + at + "link: a symbolic link, not a regular file"},
        {"link", through, "content"},
        {"fifo", strict, "error: " + at + "fifo: a FIFO, not a regular file"},
        {"link-to-fifo", through, "error: " + at + "link-to-fifo: a FIFO, not a regular file"},
        {"d", strict, "error: " + at + "d: a folder, not a regular file"},
        {"big", {.regular_only = true, .max_bytes = 1 << 20}, "error: " + at + "big: larger than 1 MiB, not read"},
        {"f", {.regular_only = true, .max_bytes = 7}, "content"},
    };
    for (const Case& c : cases) {
        const auto read = read_whole_file(folder.file(c.name), c.options);
        // A refusal shows as "error: " followed by the path and the reason, matching the expected
        // text.
        EXPECT_EQ(read ? *read : "error: " + read.error(), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace mf
