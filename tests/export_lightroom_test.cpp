// export_lightroom against real RAW folders: decisions per item, backups that
// are written once, failures that stop the export and lose nothing, and
// sidecars that exiftool reads back.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/commands.hpp"
#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"
#include "xmp/sidecar.hpp"

namespace mf {
namespace {

using test::ScratchFolder;

// Labels for the three levels, in the order the tests bear out: "coeur" gets the first with rating
// 5, "peut" the second with 3, and "non", when included, the third with 1.
const Labels kLabels{"Green", "Yellow", "Red"};

// Builds an item from name, level and comment. The remaining fields get fixed values, so only the
// three arguments vary between cases.
Item item(std::string name, std::optional<std::string> level, std::string comment = {}) {
    Item it;
    it.name = std::move(name);
    it.level = std::move(level);
    it.comment = std::move(comment);
    it.emails = {"someone@example.org"};  // plays no part in sidecars
    it.social = true;
    return it;
}

// Counts as temporary any name ending in .tmp that is longer than .tmp itself, so a file named
// exactly .tmp is not counted.
bool has_temporaries(const ScratchFolder& folder) {
    const auto names = folder.listing();
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return n.size() > 4 && n.ends_with(".tmp"); });
}

// Covers each decision rule. A level must match exactly, so Coeur matches nothing. Comments are
// trimmed and written alone when there is no level, and a whitespace-only comment writes nothing.
// "non" is skipped when the third argument is false. Only items that would write are listed as
// missing, in item order.
TEST(ExportLightroom, DecidesPerItemFromLevelAndComment) {
    ScratchFolder raw;
    // Single digits only: this writes IMG_0001.CR3 to IMG_0009.CR3.
    for (int i = 1; i <= 9; ++i) raw.write("IMG_000" + std::to_string(i) + ".CR3", "raw");

    const std::vector<Item> items = {
        item("IMG_0001.JPG", "coeur", "  Belle photo  "),
        item("IMG_0002.JPG", "peut"),
        item("IMG_0003.JPG", "non", "skipped even with a comment"),
        item("IMG_0004.JPG", std::nullopt, "just words"),
        item("IMG_0005.JPG", std::nullopt, " \t\n"),  // nothing to write
        item("IMG_0006.JPG", "Coeur", "other text: no level"),
        item("IMG_0007.JPG", "Coeur"),  // no level, no comment
        item("IMG_9999.JPG", "non"),    // skipped: never listed in missing
        item("IMG_9998.JPG", "peut"),   // to write, but no RAW file
        item("IMG_9997.JPG", std::nullopt, "x"),
    };
    // Four sidecars are created: for 0001, 0002, 0004 and 0006.
    EXPECT_EQ(export_lightroom(raw.path(), items, false, kLabels).value(),
              R"({"created":4,"updated":0,"missing":["IMG_9998.JPG","IMG_9997.JPG"]})");

    // new_sidecar takes rating, label and description; the comment's outer spaces are gone.
    EXPECT_EQ(raw.read("IMG_0001.xmp"), xmp::new_sidecar(5, "Green", "Belle photo"));
    EXPECT_EQ(raw.read("IMG_0002.xmp"), xmp::new_sidecar(3, "Yellow", ""));
    // Without a level, neither rating nor label is written.
    EXPECT_EQ(raw.read("IMG_0004.xmp"), xmp::new_sidecar(std::nullopt, std::nullopt, "just words"));
    EXPECT_EQ(raw.read("IMG_0006.xmp"), xmp::new_sidecar(std::nullopt, std::nullopt, "other text: no level"));
    for (const char* absent : {"IMG_0003.xmp", "IMG_0005.xmp", "IMG_0007.xmp"}) EXPECT_FALSE(raw.exists(absent));
    EXPECT_FALSE(has_temporaries(raw));
}

// The lower-case item name still finds IMG_0003.NEF, and the sidecar takes the RAW file's spelling
// of the stem.
TEST(ExportLightroom, IncludeNonWritesOneStarAndTheNonLabel) {
    ScratchFolder raw;
    raw.write("IMG_0003.NEF", "raw");
    EXPECT_EQ(export_lightroom(raw.path(), {item("img_0003.jpg", "non")}, true, kLabels).value(),
              R"({"created":1,"updated":0,"missing":[]})");
    EXPECT_EQ(raw.read("IMG_0003.xmp"), xmp::new_sidecar(1, "Red", ""));
}

// The backup is taken at the first update only, so it keeps the first export's sidecar through
// later updates. An update is counted even when the text does not change.
TEST(ExportLightroom, BackupIsWrittenOnceAndNeverOverwritten) {
    ScratchFolder raw;
    raw.write("IMG_0412.CR3", "raw");
    const std::string first = xmp::new_sidecar(5, "Green", "Un");

    EXPECT_EQ(export_lightroom(raw.path(), {item("IMG_0412.JPG", "coeur", "Un")}, false, kLabels).value(),
              R"({"created":1,"updated":0,"missing":[]})");
    EXPECT_EQ(raw.read("IMG_0412.xmp"), first);
    // Creating a sidecar makes no backup, since there was nothing to keep.
    EXPECT_FALSE(raw.exists("IMG_0412.xmp.bak"));

    EXPECT_EQ(export_lightroom(raw.path(), {item("IMG_0412.JPG", "peut", "Deux")}, false, kLabels).value(),
              R"({"created":0,"updated":1,"missing":[]})");
    EXPECT_EQ(raw.read("IMG_0412.xmp.bak"), first);
    EXPECT_EQ(raw.read("IMG_0412.xmp"), xmp::new_sidecar(3, "Yellow", "Deux"));

    // The third export patches again but leaves the backup of the first alone.
    EXPECT_EQ(export_lightroom(raw.path(), {item("IMG_0412.JPG", "coeur", "Trois")}, false, kLabels).value(),
              R"({"created":0,"updated":1,"missing":[]})");
    EXPECT_EQ(raw.read("IMG_0412.xmp.bak"), first);
    EXPECT_EQ(raw.read("IMG_0412.xmp"), xmp::new_sidecar(5, "Green", "Trois"));

    // Unchanged text is still rewritten and counted.
    EXPECT_EQ(export_lightroom(raw.path(), {item("IMG_0412.JPG", "coeur", "Trois")}, false, kLabels).value(),
              R"({"created":0,"updated":1,"missing":[]})");
    EXPECT_FALSE(has_temporaries(raw));
}

// An empty file and an XML file without XMP both count as updates. Each is copied verbatim to the
// backup and replaced by a whole new sidecar.
TEST(ExportLightroom, EmptyOrForeignSidecarIsBackedUpThenReplaced) {
    ScratchFolder raw;
    const std::string foreign = "<?xml version=\"1.0\"?>\n<notes>written by another program</notes>\n";
    raw.write("A.ARW", "raw");
    raw.write("A.xmp", "");
    raw.write("B.ARW", "raw");
    raw.write("B.xmp", foreign);
    EXPECT_EQ(
        export_lightroom(raw.path(), {item("A.jpg", "coeur"), item("B.jpg", std::nullopt, "Légende")}, false, kLabels)
            .value(),
        R"({"created":0,"updated":2,"missing":[]})");
    EXPECT_EQ(raw.read("A.xmp.bak"), "");
    // The empty file is replaced by a full new sidecar, not a patch.
    EXPECT_EQ(raw.read("A.xmp"), xmp::new_sidecar(5, "Green", ""));
    EXPECT_EQ(raw.read("B.xmp.bak"), foreign);
    EXPECT_EQ(raw.read("B.xmp"), xmp::new_sidecar(std::nullopt, std::nullopt, "Légende"));
}

// Two items that map to the same RAW file are handled in order. The first creates the sidecar; the
// second finds it, backs it up and rewrites it, so the backup holds the first item's text.
TEST(ExportLightroom, TwoPhotosSharingAStemCreateThenUpdate) {
    ScratchFolder raw;
    raw.write("IMG_0412.CR3", "raw");
    const auto answer = export_lightroom(
        raw.path(), {item("IMG_0412.JPG", "coeur", "Premier"), item("IMG_0412.PNG", "peut", "Second")}, false, kLabels);
    EXPECT_EQ(answer.value(), R"({"created":1,"updated":1,"missing":[]})");
    EXPECT_EQ(raw.read("IMG_0412.xmp.bak"), xmp::new_sidecar(5, "Green", "Premier"));
    EXPECT_EQ(raw.read("IMG_0412.xmp"), xmp::new_sidecar(3, "Yellow", "Second"));
}

// The test assumes no listing order. It takes the last name the listing returns and expects that
// file's stem, so the check relies on the export keeping the last listed file for a stem and on
// both listings matching.
TEST(ExportLightroom, OnlyTheIndexedRawFileOfAStemGetsTheSidecar) {
    ScratchFolder raw;
    raw.write("img_0412.CR3", "raw");
    raw.write("IMG_0412.DNG", "raw");
    std::string winner;  // the last listed of the two
    for (const auto& name : raw.listing()) winner = name;
    const std::string sidecar = winner.substr(0, winner.rfind('.')) + ".xmp";
    // Only one of the two spellings may get a sidecar.
    const std::string other = sidecar == "img_0412.xmp" ? "IMG_0412.xmp" : "img_0412.xmp";

    EXPECT_EQ(export_lightroom(raw.path(), {item("IMG_0412.JPG", "peut")}, false, kLabels).value(),
              R"({"created":1,"updated":0,"missing":[]})");
    EXPECT_TRUE(raw.exists(sidecar));
    EXPECT_FALSE(raw.exists(other));
}

// The expected text comes from running patch_sidecar on the same input. So the test checks that
// the export patches in place, keeps the other properties and leaves a verbatim backup.
TEST(ExportLightroom, PatchesForeignSidecarsKeepingTheirContent) {
    ScratchFolder raw;
    raw.write("DSC_1.NEF", "raw");
    const std::string before =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"Nikon\"/>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n";
    raw.write("DSC_1.xmp", before);
    ::chmod((raw.file("DSC_1.xmp")).c_str(), 0640);

    EXPECT_EQ(export_lightroom(raw.path(), {item("DSC_1.JPG", "coeur", "Tom & Jerry <3")}, false, kLabels).value(),
              R"({"created":0,"updated":1,"missing":[]})");
    std::string expected = before;
    xmp::patch_sidecar(expected, 5, "Green", "Tom & Jerry <3");
    EXPECT_EQ(raw.read("DSC_1.xmp"), expected);
    EXPECT_NE(expected.find("tiff:Make=\"Nikon\""), std::string::npos);
    EXPECT_EQ(raw.read("DSC_1.xmp.bak"), before);

    // Mode 0640 was set before the export; masking with 07777 drops the file-type bits before
    // comparing.
    struct stat st;
    ASSERT_EQ(::stat((raw.file("DSC_1.xmp")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a rewritten sidecar keeps its permissions";
}

// Each case plants a link, FIFO or folder for item B only. A comes before it and C after it, so
// the checks show A's sidecar written, C never reached, and the error naming the exact file and
// its kind.
TEST(ExportLightroom, WritesOnlyRegularFilesAndNeverThroughALink) {
    // Before: a linked sidecar had its target replaced, a dangling link named
    // like the backup made the export create that file outside the RAW
    // folder, a FIFO hung the export and a link to an endless device aborted
    // the process. Now each stops the export with an error naming the file,
    // before anything is written for that item.
    const std::string old = xmp::new_sidecar(1, "Red", "Ancien");
    // Each row names the file the error must mention and the kind word that follows it.
    const struct {
        const char* what;
        std::function<void(const ScratchFolder& raw, const ScratchFolder& outside)> arrange;
        const char* named;  // the file the error names
        const char* kind;
    } cases[] = {
        {"sidecar linked to a file elsewhere",
         [&](const ScratchFolder& raw, const ScratchFolder& outside) {
             outside.write("target.xmp", old);
             // The link lives in the RAW folder but its target is outside, so a write through it
             // would change target.xmp.
             raw.symlink(outside.file("target.xmp"), "B.xmp");
         },
         "B.xmp", "a symbolic link"},
        {"dangling link named like the backup",
         [&](const ScratchFolder& raw, const ScratchFolder& outside) {
             raw.write("B.xmp", old);
             // The link points at a name that does not exist yet, so following it on a write would
             // create planted in the outside folder.
             raw.symlink(outside.file("planted"), "B.xmp.bak");
         },
         "B.xmp.bak", "a symbolic link"},
        {"sidecar is a FIFO",
         [](const ScratchFolder& raw, const ScratchFolder&) {
             // Opening a FIFO for reading waits for a writer, so reaching this file unchecked
             // would block the test.
             ASSERT_EQ(::mkfifo(raw.file("B.xmp").c_str(), 0644), 0);
         },
         "B.xmp", "a FIFO"},
        {"sidecar is a link to an endless device",
         [](const ScratchFolder& raw, const ScratchFolder&) { raw.symlink("/dev/zero", "B.xmp"); }, "B.xmp",
         "a symbolic link"},
        {"sidecar is a folder", [](const ScratchFolder& raw, const ScratchFolder&) { raw.make_folder("B.xmp"); },
         "B.xmp", "a folder"},
        {"backup is a FIFO",
         [&](const ScratchFolder& raw, const ScratchFolder&) {
             raw.write("B.xmp", old);
             ASSERT_EQ(::mkfifo(raw.file("B.xmp.bak").c_str(), 0644), 0);
         },
         "B.xmp.bak", "a FIFO"},
        {"backup is a folder",
         [&](const ScratchFolder& raw, const ScratchFolder&) {
             raw.write("B.xmp", old);
             raw.make_folder("B.xmp.bak");
         },
         "B.xmp.bak", "a folder"},
    };
    // Fresh folders for every case, so no leftover from one case affects the next.
    for (const auto& c : cases) {
        ScratchFolder raw;
        ScratchFolder outside;
        for (const char* name : {"A.CR3", "B.CR3", "C.CR3"}) raw.write(name, "raw");
        c.arrange(raw, outside);
        // Snapshot of the outside folder; any file created or removed there shows up as a
        // difference.
        const auto outside_before = outside.listing();
        const auto answer = export_lightroom(
            raw.path(), {item("A.jpg", "coeur"), item("B.jpg", "peut", "x"), item("C.jpg", "coeur")}, false, kLabels);
        ASSERT_FALSE(answer.has_value()) << c.what;
        // The error is the full path, a colon, the kind, then a fixed suffix.
        EXPECT_EQ(answer.error(), raw.file(c.named) + ": " + c.kind + ", not a regular file") << c.what;
        EXPECT_EQ(raw.read("A.xmp"), xmp::new_sidecar(5, "Green", "")) << c.what << ": earlier sidecars stay";
        EXPECT_FALSE(raw.exists("C.xmp")) << c.what;
        EXPECT_EQ(outside.listing(), outside_before) << c.what << ": nothing outside is touched";
        // Only the first case creates target.xmp, and its content must be unchanged.
        if (outside.exists("target.xmp")) {
            EXPECT_EQ(outside.read("target.xmp"), old) << c.what;
        }
        // In the backup cases the sidecar is a regular file that must stay as it was, because the
        // backup is refused before any write.
        if (std::string(c.named) == "B.xmp.bak") {
            EXPECT_EQ(raw.read("B.xmp"), old) << c.what << ": sidecar untouched";
        }
        EXPECT_FALSE(has_temporaries(raw)) << c.what;
    }
}

// 16 << 20 is 16777216. A is made sparse at one byte more through truncate and is refused; B at
// exactly 16777216 bytes is read. So the limit admits 16 MiB and no more.
TEST(ExportLightroom, AHugeSidecarIsNotRead) {
    // Before: read whole whatever its size. A sparse file costs no disk.
    ScratchFolder raw;
    raw.write("A.CR3", "raw");
    raw.write("B.CR3", "raw");
    raw.write("A.xmp", "");
    ASSERT_EQ(::truncate(raw.file("A.xmp").c_str(), (16 << 20) + 1), 0);
    raw.write("B.xmp", std::string(16 << 20, ' '));  // exactly 16 MiB: read, and replaced as another format
    EXPECT_EQ(export_lightroom(raw.path(), {item("A.jpg", "coeur")}, false, kLabels).error(),
              raw.file("A.xmp") + ": larger than 16 MiB, not read");
    // The size refusal comes before the backup step.
    EXPECT_FALSE(raw.exists("A.xmp.bak"));
    EXPECT_EQ(export_lightroom(raw.path(), {item("B.jpg", "coeur")}, false, kLabels).value(),
              R"({"created":0,"updated":1,"missing":[]})");
    EXPECT_EQ(raw.read("B.xmp"), xmp::new_sidecar(5, "Green", ""));
}

// Each case breaks item B only. The export stops at B with the given error text, keeps A's new
// sidecar, writes no backup for B and never reaches C.
TEST(ExportLightroom, FailuresStopAtTheFailingItemAndKeepEarlierFiles) {
    const struct {
        const char* what;
        std::function<void(const ScratchFolder&)> arrange;
        const char* error;
    } cases[] = {
        {"sidecar not valid UTF-8", [](const ScratchFolder& raw) { raw.write("B.xmp", "<rdf:Description \xC3\x28/>"); },
         "stream did not contain valid UTF-8"},
    };
    // C3 starts a two-byte UTF-8 sequence but 28 is not a continuation byte, so the sidecar is not
    // valid UTF-8.
    for (const auto& c : cases) {
        ScratchFolder raw;
        for (const char* name : {"A.CR3", "B.CR3", "C.CR3"}) raw.write(name, "raw");
        c.arrange(raw);
        const auto answer = export_lightroom(
            raw.path(), {item("A.jpg", "coeur"), item("B.jpg", "coeur"), item("C.jpg", "coeur")}, false, kLabels);
        EXPECT_EQ(answer.error(), c.error) << c.what;
        EXPECT_EQ(raw.read("A.xmp"), xmp::new_sidecar(5, "Green", "")) << c.what;
        EXPECT_FALSE(raw.exists("B.xmp.bak")) << c.what;
        EXPECT_FALSE(raw.exists("C.xmp")) << c.what;
        EXPECT_FALSE(has_temporaries(raw)) << c.what;
    }
}

// D and E are checked while the folder is still writable. Then the folder is set to 0555, so no
// backup or new sidecar can be created in it, while items that write nothing still succeed.
TEST(ExportLightroom, RefusedWritesAreReportedAndLeaveTheSidecarWhole) {
    ScratchFolder root;
    root.make_folder("raw");
    const std::string old = xmp::new_sidecar(1, "Red", "Ancien");
    root.write("raw/A.CR3", "raw");
    root.write("raw/B.CR3", "raw");
    root.write("raw/B.xmp", old);    // exists, no backup yet
    root.write("raw/C.CR3", "raw");  // no sidecar yet
    root.write("raw/D.CR3", "raw");
    root.write("raw/D.xmp", old);  // read-only
    root.write("raw/E.CR3", "raw");
    root.write("raw/E.xmp", old);
    root.open_to_everyone();
    ::chmod((root.file("raw/E.xmp")).c_str(), 0);
    ::chmod((root.file("raw/D.xmp")).c_str(), 0444);

    const std::string raw = root.file("raw");
    // Runs each export inside run_unprivileged and folds the answer into one string: "ok " and the
    // JSON on success, the error text otherwise.
    const auto run = [&](std::vector<Item> items) {
        return test::run_unprivileged([&] {
            const auto answer = export_lightroom(raw, items, false, kLabels);
            return answer ? "ok " + *answer : answer.error();
        });
    };
    // A read-only sidecar fails as writing it in place would (before: it was
    // replaced by renaming over it); nothing is written for it.
    EXPECT_EQ(run({item("D.jpg", "coeur")}), "Permission denied (os error 13)");
    // The read-only sidecar is unchanged and has no backup.
    EXPECT_EQ(root.read("raw/D.xmp"), old);
    EXPECT_FALSE(root.exists("raw/D.xmp.bak"));
    // The sidecar cannot be read.
    EXPECT_EQ(run({item("E.jpg", "coeur")}), "Permission denied (os error 13)");

    ::chmod(raw.c_str(), 0555);
    // The backup cannot be written: the sidecar is left untouched.
    EXPECT_EQ(run({item("B.jpg", "coeur", "Nouveau")}), "Permission denied (os error 13)");
    // With the folder at 0555 the backup cannot be created, and the sidecar must then stay exactly
    // as it was.
    EXPECT_EQ(root.read("raw/B.xmp"), old);
    EXPECT_FALSE(root.exists("raw/B.xmp.bak"));
    // A new sidecar cannot be created.
    EXPECT_EQ(run({item("C.jpg", "peut")}), "Permission denied (os error 13)");
    EXPECT_FALSE(root.exists("raw/C.xmp"));
    // Items that write nothing succeed in a locked folder.
    EXPECT_EQ(run({item("A.jpg", "non"), item("Z.jpg", "coeur")}),
              R"(ok {"created":0,"updated":0,"missing":["Z.jpg"]})");
}

// Forty stems are exported 25 times by a child killed after 0 to 14999 microseconds; the even
// stems start with an original sidecar. After each kill every sidecar must be whole, either the
// original or the new text. Every backup must hold the original or, for an odd stem, the sidecar
// an earlier round created.
TEST(ExportLightroom, KilledAtAnyMomentLosesNothingAndLeavesNoTemporaryForGood) {
    // Before: a kill during an export left our temporary files behind for good.
    ScratchFolder raw;
    constexpr int kCount = 40;
    std::vector<Item> items;
    std::vector<std::optional<std::string>> original(kCount);
    std::vector<std::string> expected(kCount);
    for (int i = 0; i < kCount; ++i) {
        const std::string stem = "S" + std::to_string(i);
        raw.write(stem + ".CR3", "raw");
        items.push_back(item(stem + ".jpg", "coeur", "Légende"));
        expected[i] = xmp::new_sidecar(5, "Green", "Légende");
        if (i % 2 == 0) {
            original[i] = xmp::new_sidecar(1, "Red", "Avant " + std::to_string(i));
            raw.write(stem + ".xmp", *original[i]);
        }
    }
    // A fixed seed repeats the same kill delays on every run, so a failure can be reproduced.
    std::mt19937 random(12);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which skips exit handlers and stdio flushing inherited
        // from the test process.
        if (child == 0) {
            (void)export_lightroom(raw.path(), items, false, kLabels);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(random() % 15000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Each stem is checked only where its files exist, since a kill may come before the export
        // reaches it.
        for (int i = 0; i < kCount; ++i) {
            const std::string stem = "S" + std::to_string(i);
            if (raw.exists(stem + ".xmp")) {
                // For odd stems original is empty and compares unequal to any text, so only the
                // new sidecar passes.
                const std::string now = raw.read(stem + ".xmp");
                EXPECT_TRUE(now == expected[i] || now == original[i]) << stem << " round " << round;
            }
            if (raw.exists(stem + ".xmp.bak")) {
                const std::string backup = raw.read(stem + ".xmp.bak");
                // Our own new sidecar when an earlier round created it.
                EXPECT_TRUE(original[i] ? backup == *original[i] : backup == expected[i]) << stem << " round " << round;
            }
        }
    }
    // The next export removes what the killed ones left and finishes the work.
    ASSERT_TRUE(export_lightroom(raw.path(), items, false, kLabels).has_value());
    // Only after a completed export must no temporary remain; the killed rounds may leave some
    // behind.
    EXPECT_FALSE(has_temporaries(raw));
    for (int i = 0; i < kCount; ++i) {
        const std::string stem = "S" + std::to_string(i);
        EXPECT_EQ(raw.read(stem + ".xmp"), expected[i]) << stem;
        // Odd stems had no sidecar at first, so their backup holds a sidecar from some round and
        // is not checked here.
        if (original[i]) {
            EXPECT_EQ(raw.read(stem + ".xmp.bak"), *original[i]) << stem;
        }
    }
}

// Temporary names carry the writer's host name and process id. The reaped child's id names a
// process that no longer runs, the test's own id names a live one, and notes.tmp does not follow
// the pattern; only the first is expected to be removed.
TEST(ExportLightroom, RemovesOnlyTheTemporariesLeftBehind) {
    ScratchFolder raw;
    raw.write("A.CR3", "raw");
    const pid_t child = ::fork();
    // The child exits at once; after waitpid its id belongs to no running process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // A zeroed buffer and a size one short keep the host name NUL-terminated even when it is
    // truncated.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string left = ".A.xmp.~mf." + std::string(host) + "." + std::to_string(child) + ".0.tmp";
    const std::string live = ".A.xmp.~mf." + std::string(host) + "." + std::to_string(::getpid()) + ".7.tmp";
    raw.write(left, "half a sidecar");
    raw.write(live, "being written by a running export");
    raw.write("notes.tmp", "not ours");
    ASSERT_TRUE(export_lightroom(raw.path(), {item("A.jpg", "coeur")}, false, kLabels).has_value());
    EXPECT_FALSE(raw.exists(left));
    EXPECT_TRUE(raw.exists(live));
    EXPECT_TRUE(raw.exists("notes.tmp"));
}

// A missing folder gives an error prefixed raw_unreadable::. An existing empty folder with no
// items succeeds and gets no file at all, not even a temporary.
TEST(ExportLightroom, UnlistableRawFolderTouchesNothing) {
    ScratchFolder root;
    EXPECT_EQ(export_lightroom(root.file("absent"), {}, false, kLabels).error(),
              "raw_unreadable::No such file or directory (os error 2)");
    // The third argument is true here, yet with no items nothing is written.
    EXPECT_EQ(export_lightroom(root.path(), {}, true, kLabels).value(), R"({"created":0,"updated":0,"missing":[]})");
    EXPECT_TRUE(root.listing().empty());
}

// exiftool, the reference reader of XMP, must see what Lightroom will see.
nlohmann::json exif_read(const std::string& path) {
    // -j prints a JSON array with one object per file. Without SourceFile the object holds only
    // the three tags, and a tag absent from the file is absent from it.
    const auto run =
        test::run_tool({"exiftool", "-j", "-XMP-xmp:Rating", "-XMP-xmp:Label", "-XMP-dc:Description", path});
    EXPECT_EQ(run.status, 0) << run.out;
    // Parsing without exceptions yields a discarded value on bad output. An empty object is then
    // returned, so the comparison fails with a readable diff instead of throwing.
    const auto parsed = nlohmann::json::parse(run.out, nullptr, false);
    if (!parsed.is_array() || parsed.empty()) return nlohmann::json::object();
    auto tags = parsed[0];
    tags.erase("SourceFile");
    return tags;
}

// Three new and three existing sidecars, with the include flag set and labels holding quotes, so
// the escaping of attributes and text is checked through exiftool.
TEST(ExportLightroomInterop, ExiftoolReadsRatingLabelAndDescription) {
    if (!test::tool_available("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    ScratchFolder raw;
    for (const char* name : {"N1.CR3", "N2.CR3", "N3.CR3", "F1.NEF", "F2.NEF", "F3.NEF"}) raw.write(name, "raw");
    raw.write("F1.xmp",
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
              " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "  <rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"Nikon\"/>\n"
              " </rdf:RDF>\n"
              "</x:xmpmeta>\n");
    raw.write("F2.xmp",
              "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
              " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "  <rdf:Description rdf:about=\"\"\n"
              "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
              "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
              "    xmp:Rating=\"2\">\n"
              "   <xmp:Label>Purple</xmp:Label>\n"
              "   <dc:description>\n"
              "    <rdf:Alt>\n"
              "     <rdf:li xml:lang=\"x-default\">Old</rdf:li>\n"
              "     <rdf:li xml:lang=\"fr-FR\">Ancien</rdf:li>\n"
              "    </rdf:Alt>\n"
              "   </dc:description>\n"
              "  </rdf:Description>\n"
              " </rdf:RDF>\n"
              "</x:xmpmeta>\n"
              "<?xpacket end=\"w\"?>\n");
    raw.write("F3.xmp",
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
              " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
              "   <xmp:Rating>4</xmp:Rating>\n"
              "  </rdf:Description>\n"
              " </rdf:RDF>\n"
              "</x:xmpmeta>\n");
    const Labels labels{"Vert", "Jaune \"clair\"", "Rouge"};
    // The comment holds &, <, an apostrophe, accents, a newline and outer spaces; only the outer
    // spaces are expected to go.
    const std::string comment = "  Tom & Jerry <3, l'été\nligne 2  ";
    const std::vector<Item> items = {
        item("N1.jpg", "coeur", comment), item("N2.jpg", "peut"),           item("N3.jpg", std::nullopt, comment),
        item("F1.jpg", "coeur", comment), item("F2.jpg", "non", "Nouveau"), item("F3.jpg", std::nullopt, "Ajout"),
    };
    // N1 to N3 are created and F1 to F3 updated. F2 gets rating 1 and the third label because the
    // include flag is true.
    ASSERT_EQ(export_lightroom(raw.path(), items, true, labels).value(), R"({"created":3,"updated":3,"missing":[]})");

    const std::string trimmed = "Tom & Jerry <3, l'été\nligne 2";
    using nlohmann::json;
    // N2 has no comment, so no Description appears. F3 has no level, keeps its rating 4 and gains
    // the new description.
    const struct {
        const char* file;
        json tags;
    } expected[] = {
        {"N1.xmp", {{"Rating", 5}, {"Label", "Vert"}, {"Description", trimmed}}},
        {"N2.xmp", {{"Rating", 3}, {"Label", "Jaune \"clair\""}}},
        {"N3.xmp", {{"Description", trimmed}}},
        {"F1.xmp", {{"Rating", 5}, {"Label", "Vert"}, {"Description", trimmed}}},
        {"F2.xmp", {{"Rating", 1}, {"Label", "Rouge"}, {"Description", "Nouveau"}}},
        {"F3.xmp", {{"Rating", 4}, {"Description", "Ajout"}}},
    };
    // Each expected object lists every tag present, so a tag in the file but not listed fails the
    // comparison.
    for (const auto& e : expected) EXPECT_EQ(exif_read(raw.file(e.file)), e.tags) << e.file;
}

// Every XMP value exiftool reads in a sidecar, by group and name, without the
// three an export sets.
nlohmann::json exif_fields(const std::string& path) {
    // -G1 prefixes each key with its group, -a keeps duplicate tags and -struct keeps structures
    // whole.
    const auto run = test::run_tool({"exiftool", "-j", "-G1", "-a", "-struct", path});
    EXPECT_EQ(run.status, 0) << run.out;
    const auto parsed = nlohmann::json::parse(run.out, nullptr, false);
    nlohmann::json fields = nlohmann::json::object();
    if (!parsed.is_array() || parsed.empty()) return fields;
    for (const auto& [key, value] : parsed[0].items()) {
        // The prefix test also drops language variants of the description. The toolkit key is
        // dropped so that its value may differ after an export.
        if (!key.starts_with("XMP-") || key == "XMP-xmp:Rating" || key == "XMP-xmp:Label" ||
            key.starts_with("XMP-dc:Description") || key == "XMP-x:XMPToolkit")
            continue;
        fields[key] = value;
    }
    return fields;
}

// What a reader built on the reference XMP toolkit prints for a property
// (exempi exits 0 even when it cannot parse: the printed value decides).
std::string exempi_value(const std::string& path, const std::string& property) {
    // Trailing newlines are stripped so the value compares directly with a plain string.
    auto run = test::run_tool({"exempi", "-X", "-g", property, path});
    while (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    return run.out;
}

// The toolkit's own serialisation of a sidecar, without the lines of the three
// values an export sets and the namespace declarations: what it keeps of the rest.
std::string exempi_rest(const std::string& path) {
    const auto run = test::run_tool({"exempi", "-X", "-x", path});
    std::string rest;
    bool in_caption = false;
    std::size_t from = 0;
    // Works line by line; a last line with no newline still counts because npos is replaced by the
    // end of the output.
    while (from < run.out.size()) {
        auto to = run.out.find('\n', from);
        if (to == std::string::npos) to = run.out.size();
        const std::string line = run.out.substr(from, to - from);
        from = to + 1;
        // The flag is set before skip is computed and cleared after it, so the opening line, the
        // closing line and everything between are skipped, even when the block fits on one line.
        if (line.find("<dc:description") != std::string::npos) in_caption = true;
        const bool skip = in_caption || line.find("xmp:Rating") != std::string::npos ||
                          line.find("xmp:Label") != std::string::npos || line.find("xmlns:") != std::string::npos ||
                          line.find("x:xmptk") != std::string::npos;
        if (line.find("</dc:description>") != std::string::npos) in_caption = false;
        if (!skip) rest += line + "\n";
    }
    return rest;
}

// Six sidecars in styles other writers produce are exported over. Each must then read back the
// three new values through both readers, while every other field, and the toolkit's own
// serialisation of the rest, stays as before.
TEST(ExportLightroomInterop, SidecarsOfOtherProgramsStayReadableWithEveryField) {
    if (!test::tool_available("exiftool") || !test::tool_available("exempi"))
        GTEST_SKIP() << "exiftool or exempi is not installed";
    ScratchFolder raw;
    ScratchFolder work;
    const std::string photo = work.file("photo.jpg");
    test::write_jpeg(photo, {});
    // exiftool writes one rdf:Description per namespace, xmlns:xmp on a later one.
    const auto exiftool_sidecar = [&](const std::string& name, std::vector<std::string> tags) {
        // -o writes a new XMP file built from the photo, carrying the tags given.
        std::vector<std::string> argv = {"exiftool", "-q", "-o", raw.file(name)};
        for (auto& tag : tags) argv.push_back(std::move(tag));
        argv.push_back(photo);
        ASSERT_EQ(test::run_tool(argv).status, 0) << name;
    };
    const std::vector<std::string> common = {"-XMP-dc:Creator=Me", "-XMP-photoshop:City=Paris", "-XMP-tiff:Make=Canon",
                                             "-XMP-xmp:CreatorTool=Cam"};
    exiftool_sidecar("A.xmp", common);
    auto rated = common;
    rated.insert(rated.end(), {"-XMP-xmp:Rating=2", "-XMP-xmp:Label=Purple", "-XMP-dc:Description=Ancienne"});
    exiftool_sidecar("B.xmp", rated);

    const std::string rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
    const auto wrap = [&](const std::string& body) {
        // Wraps a body in packet and xmpmeta headers written with single-quoted attributes.
        return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
               " <rdf:RDF xmlns:rdf='" +
               rdf + "'>\n" + body + " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>\n";
    };
    // A camera-profile look block holding its own rdf:Description, as Lightroom writes it.
    raw.write("C.xmp", wrap("  <rdf:Description rdf:about=\"\"\n"
                            "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                            "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
                            "    xmp:CreatorTool=\"Lightroom\" crs:Exposure2012=\"+0.50\">\n"
                            "   <crs:Look>\n"
                            "    <rdf:Description crs:Name=\"Adobe Color\" crs:Amount=\"1\"\n"
                            "     crs:UUID=\"B952C231111CD8E0ECCF14B86BAA7077\"/>\n"
                            "   </crs:Look>\n"
                            "  </rdf:Description>\n"));
    // Single quotes.
    raw.write("D.xmp", wrap("  <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
                            "    xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmp:Rating='2' xmp:Label='Red'"
                            " tiff:Make='Nikon'/>\n"));
    // The older xap: prefix.
    raw.write("E.xmp", wrap("  <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"\n"
                            "    xap:Rating=\"4\" xap:CreatorTool=\"Old\"/>\n"));
    // Markup inside a comment and inside CDATA.
    raw.write("F.xmp", wrap("  <!-- <rdf:Description xmp:Rating=\"9\"><xmp:Label>x</xmp:Label></rdf:Description> -->\n"
                            "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                            "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                            "   <xmp:Rating>1</xmp:Rating>\n"
                            "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">"
                            "<![CDATA[a </dc:description> <rdf:Description/>]]></rdf:li></rdf:Alt></dc:description>\n"
                            "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Titre</rdf:li></rdf:Alt></dc:title>\n"
                            "  </rdf:Description>\n"));

    std::map<std::string, nlohmann::json> fields_before;
    std::map<std::string, std::string> rest_before;
    const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F"};
    // The before snapshots must be non-empty and parse, or the later comparisons would pass
    // without checking anything.
    for (const auto& n : names) {
        fields_before[n] = exif_fields(raw.file(n + ".xmp"));
        rest_before[n] = exempi_rest(raw.file(n + ".xmp"));
        ASSERT_FALSE(fields_before[n].empty()) << n;
        ASSERT_NE(rest_before[n].find("rdf:Description"), std::string::npos) << n << " must parse before";
    }
    // RAW files are added only now; until here the folder held sidecars alone.
    for (const auto& n : names) raw.write(n + ".CR2", "raw");
    std::vector<Item> items;
    for (const auto& n : names) items.push_back(item(n + ".jpg", "coeur", "  Légende & <3 l'été  "));
    // All six count as updates, since each already had a sidecar.
    ASSERT_EQ(export_lightroom(raw.path(), items, false, kLabels).value(), R"({"created":0,"updated":6,"missing":[]})");

    for (const auto& n : names) {
        const std::string path = raw.file(n + ".xmp");
        EXPECT_EQ(exif_read(path),
                  (nlohmann::json{{"Rating", 5}, {"Label", "Green"}, {"Description", "Légende & <3 l'été"}}))
            << n;
        EXPECT_EQ(exif_fields(path), fields_before[n]) << n << ": every other field still there";
        EXPECT_EQ(exempi_value(path, "xmp:Rating"), "5") << n;
        EXPECT_EQ(exempi_value(path, "xmp:Label"), "Green") << n;
        EXPECT_EQ(exempi_value(path, "dc:description[1]"), "Légende & <3 l'été") << n;
        EXPECT_EQ(exempi_rest(path), rest_before[n]) << n << ": the toolkit keeps every other field";
        // Every sidecar had content before the export, so each backup must be non-empty.
        EXPECT_EQ(raw.read(n + ".xmp.bak").size() > 0, true) << n;
    }
    // The look keeps its own description untouched.
    EXPECT_NE(raw.read("C.xmp").find("    <rdf:Description crs:Name=\"Adobe Color\" crs:Amount=\"1\"\n"
                                     "     crs:UUID=\"B952C231111CD8E0ECCF14B86BAA7077\"/>\n"),
              std::string::npos);
    // Comments and CDATA are never edited.
    EXPECT_NE(raw.read("F.xmp").find("<!-- <rdf:Description xmp:Rating=\"9\"><xmp:Label>x</xmp:Label>"),
              std::string::npos);
}

// B's sidecar opens elements it never closes. The export must stop at B with an error naming the
// file and the parse line, change nothing in B, make no backup, and never reach C.
TEST(ExportLightroom, ASidecarThatCannotBeUpdatedSafelyStopsTheExportUntouched) {
    // Before: the text patch wrote into it anyway and answered "updated".
    ScratchFolder raw;
    for (const char* name : {"A.CR3", "B.CR3", "C.CR3"}) raw.write(name, "raw");
    const std::string broken = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" +
                               std::string(xmp::kRdfNs) + "\"><rdf:Description rdf:about=\"\">\n";
    raw.write("B.xmp", broken);
    const auto answer = export_lightroom(
        raw.path(), {item("A.jpg", "coeur"), item("B.jpg", "coeur", "x"), item("C.jpg", "coeur")}, false, kLabels);
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(answer.error().starts_with(raw.file("B.xmp") + ": left unchanged, it cannot be updated safely: "
                                                               "not well-formed XML (line "))
        << answer.error();
    EXPECT_EQ(raw.read("A.xmp"), xmp::new_sidecar(5, "Green", ""));
    EXPECT_EQ(raw.read("B.xmp"), broken);
    EXPECT_FALSE(raw.exists("B.xmp.bak"));
    EXPECT_FALSE(raw.exists("C.xmp"));
    EXPECT_FALSE(has_temporaries(raw));
}

// Control characters are dropped from comments and labels: Belle\x01 photo\x1F becomes Belle
// photo, and the label Yel\x0Blow becomes Yellow. B's comment holds nothing else and B has no
// level, so nothing is written for it.
TEST(ExportLightroom, ControlCharactersInACommentNeverReachTheSidecar) {
    ScratchFolder raw;
    raw.write("A.CR3", "raw");
    raw.write("B.CR3", "raw");
    // Only characters XML cannot hold: nothing to write for an item without a level.
    EXPECT_EQ(export_lightroom(raw.path(),
                               {item("A.jpg", "peut", "Belle\x01 photo\x1F"), item("B.jpg", std::nullopt, "\x02\x03")},
                               false, {"Green", "Yel\x0Blow", "Red"})
                  .value(),
              R"({"created":1,"updated":0,"missing":[]})");
    EXPECT_EQ(raw.read("A.xmp"), xmp::new_sidecar(3, "Yellow", "Belle photo"));
    EXPECT_FALSE(raw.exists("B.xmp"));
}

}  // namespace
}  // namespace mf
