// The CSV list: exact bytes, trimming, quoting, the written file and its
// errors, and a standard CSV reader getting the same cells back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "app/commands.hpp"
#include "app/csv_list.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

using test::ScratchFolder;

// The UTF-8 byte order mark; each expected file starts with it, before the heading line, even when
// there are no items.
const std::string kBom = "\xEF\xBB\xBF";
// Eleven texts in the order photo, level, stars, comment, emails, social, yes, coeur, peut, non,
// none: the first six are the column headings, then the word for a ticked social box and the four
// level names, as the expected lines below show.
const CsvText kFrench{"Photo", "Niveau",       "Étoiles",   "Commentaire", "E-mails",  "Réseaux sociaux",
                      "Oui",   "Coup de cœur", "Peut-être", "Non",         "Sans note"};
// Headings joined by semicolons, written without quotes and ended by a bare newline; it follows
// kBom in every expected file.
const std::string kFrenchHeading = "Photo;Niveau;Étoiles;Commentaire;E-mails;Réseaux sociaux\n";

// Builds an Item in field order name, level, comment, emails, social; the defaults give an empty
// comment, no addresses and an unticked social box, so a case names only what it tests.
Item row(std::string name, std::optional<std::string> level, std::string comment = {},
         std::vector<std::string> emails = {}, bool social = false) {
    return Item{std::move(name), std::move(level), std::move(comment), std::move(emails), social};
}

// Two rows with the same photo name are both written. The first: level "peut" becomes "Peut-être"
// with 3 stars, the comment loses its outer spaces, its inner quotes are doubled, and its
// semicolon and newline stay inside the quoted cell; social true gives "Oui". The second: no level
// gives "Sans note" and a bare empty star cell, the two addresses are joined by a comma and a
// space, and an unticked box gives an empty quoted cell.
TEST(CsvText, FrenchWorkedExampleByteForByte) {
    const std::vector<Item> items = {
        row("IMG_0042.jpg", "peut", " Elle a dit \"magnifique\"; à refaire\ndemain ", {}, true),
        row("IMG_0042.jpg", std::nullopt, "", {"lea@example.fr", "tom@example.org"}, false),
    };
    // Text cells are quoted even when empty; only the star count is written bare.
    EXPECT_EQ(csv_text(items, kFrench),
              kBom + kFrenchHeading +
                  "\"IMG_0042.jpg\";\"Peut-être\";3;\"Elle a dit \"\"magnifique\"\"; à refaire\ndemain\";\"\";\"Oui\"\n"
                  "\"IMG_0042.jpg\";\"Sans note\";;\"\";\"lea@example.fr, tom@example.org\";\"\"\n");
}

// Each case is one item and the one line it must produce. Level words match exactly: "coeur" gives
// 5 stars and "non" 1, while "Coeur" and "none" count as no level. Trimming removes Unicode
// White_Space at both ends (no-break space, ideographic space, line separator, next line) and
// keeps tabs and line breaks inside; a zero-width space is not trimmed.
TEST(CsvText, CellRules) {
    const struct {
        const char* what;
        Item item;
        const char* line;
    } cases[] = {
        {"coeur: five stars", row("a.jpg", "coeur"), "\"a.jpg\";\"Coup de cœur\";5;\"\";\"\";\"\""},
        {"non: one star", row("a.jpg", "non"), "\"a.jpg\";\"Non\";1;\"\";\"\";\"\""},
        {"capitalised level is no level", row("a.jpg", "Coeur"), "\"a.jpg\";\"Sans note\";;\"\";\"\";\"\""},
        {"the text none is no level", row("a.jpg", "none"), "\"a.jpg\";\"Sans note\";;\"\";\"\";\"\""},
        {"quote doubled, semicolon kept in the name", row("a\"b;c.jpg", "peut"),
         "\"a\"\"b;c.jpg\";\"Peut-être\";3;\"\";\"\";\"\""},
        {"blank comment", row("a.jpg", std::nullopt, " \t \n "), "\"a.jpg\";\"Sans note\";;\"\";\"\";\"\""},
        {"Unicode White_Space trimmed, inner kept",
         row("a.jpg", std::nullopt, "\u00A0\u3000\u2028\u0085a\tb\r\nc\u00A0\u2003"),
         "\"a.jpg\";\"Sans note\";;\"a\tb\r\nc\";\"\";\"\""},
        {"zero-width space is not White_Space", row("a.jpg", std::nullopt, "\u200Bx\u200B"),
         "\"a.jpg\";\"Sans note\";;\"\u200Bx\u200B\";\"\";\"\""},
        {"one address", row("a.jpg", std::nullopt, "", {"x@y.z"}), "\"a.jpg\";\"Sans note\";;\"\";\"x@y.z\";\"\""},
        {"address with a quote", row("a.jpg", std::nullopt, "", {"\"Lea\" <l@y.z>", "m@y.z"}),
         "\"a.jpg\";\"Sans note\";;\"\";\"\"\"Lea\"\" <l@y.z>, m@y.z\";\"\""},
        {"social ticked", row("a.jpg", std::nullopt, "", {}, true), "\"a.jpg\";\"Sans note\";;\"\";\"\";\"Oui\""},
    };
    // Each case is checked as a whole file, BOM and heading included, and a failure message names
    // the case.
    for (const auto& c : cases) EXPECT_EQ(csv_text({c.item}, kFrench), kBom + kFrenchHeading + c.line + "\n") << c.what;
}

// With no items the file is the BOM and the heading alone; a heading is not quoted or escaped, so
// a quote or semicolon in it passes through as given.
TEST(CsvText, HeadingIsWrittenRawAndAloneWithoutItems) {
    EXPECT_EQ(csv_text({}, kFrench), kBom + kFrenchHeading);
    CsvText odd = kFrench;
    odd.photo = "Ph\"o;to";
    EXPECT_EQ(csv_text({}, odd), kBom + "Ph\"o;to;Niveau;Étoiles;Commentaire;E-mails;Réseaux sociaux\n");
}

// The first save's comment makes its file longer than the second's, so the later byte check shows
// no old bytes are left past the new end. A successful save answers the JSON text "null".
TEST(SaveCsv, WritesTheFileAndReplacesAnOldOne) {
    ScratchFolder folder;
    const std::string dest = folder.file("sélection.csv");
    // A fixed mask makes the new file's expected 0644 independent of the mask the test runner
    // started with; the old mask is restored right after.
    const mode_t old_mask = ::umask(022);
    ASSERT_EQ(save_csv(dest, {row("a.jpg", "coeur", "long enough to be longer than the second")}, kFrench).value(),
              "null");
    ::umask(old_mask);
    struct stat st;
    ASSERT_EQ(::stat(dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    ::chmod(dest.c_str(), 0600);
    // The list is now 0600; replacing it must keep those bits rather than take the default a new
    // file would get.
    ASSERT_EQ(save_csv(dest, {row("b.jpg", "non")}, kFrench).value(), "null");
    EXPECT_EQ(folder.read("sélection.csv"), kBom + kFrenchHeading + "\"b.jpg\";\"Non\";1;\"\";\"\";\"\"\n");
    ASSERT_EQ(::stat(dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a replaced list keeps its permissions";
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"sélection.csv"}) << "no temporary file left";
}

// Errors carry the csv_write:: prefix, then the OS message and errno. A missing parent folder
// gives errno 2; a path with a NUL byte inside is refused with errno 22 rather than cut at the
// NUL.
TEST(SaveCsv, FailedWritesAreReportedAndCreateNothing) {
    ScratchFolder folder;
    folder.make_folder("a folder.csv");
    EXPECT_EQ(save_csv(folder.file("missing/list.csv"), {}, kFrench).error(),
              "csv_write::No such file or directory (os error 2)");
    // Before: cut at the NUL, the text named "list.csv" and that file was written.
    EXPECT_EQ(save_csv(folder.file("list.csv") + std::string("\0.bak", 5), {}, kFrench).error(),
              "csv_write::Invalid argument (os error 22)");
    // Only the folder made at the start is there: neither failed save created a file.
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"a folder.csv"});

    // A read-only list fails as writing it in place would; before, it was
    // replaced by renaming over it.
    folder.write("read-only.csv", "kept");
    // The folder is locked to 0555 below while its list keeps the mode it was written with, and
    // the save still fails with errno 13 and leaves the old text, so saving needs write access to
    // the folder and not only to the file.
    folder.make_folder("locked");
    folder.write("locked/list.csv", "earlier list");
    folder.open_to_everyone();
    ::chmod(folder.file("read-only.csv").c_str(), 0444);
    ::chmod((folder.file("locked")).c_str(), 0555);
    // Permission bits do not stop root, so both refused saves run through test::run_unprivileged.
    const std::string error = test::run_unprivileged([&] {
        const auto answer = save_csv(folder.file("locked/list.csv"), {row("a.jpg", "coeur")}, kFrench);
        // Turns the answer into one string, so a success would show up as "null" in the mismatch.
        return answer ? *answer : answer.error();
    });
    EXPECT_EQ(error, "csv_write::Permission denied (os error 13)");
    EXPECT_EQ(folder.read("locked/list.csv"), "earlier list");
    // A 0444 list in a writable folder is refused too, and its content is kept.
    EXPECT_EQ(test::run_unprivileged([&] { return save_csv(folder.file("read-only.csv"), {}, kFrench).error(); }),
              "csv_write::Permission denied (os error 13)");
    EXPECT_EQ(folder.read("read-only.csv"), "kept");
}

// A link to a regular file is followed and its target rewritten, while the link itself stays a
// link.
TEST(SaveCsv, FollowsALinkToARegularFileOnly) {
    ScratchFolder folder;
    ScratchFolder elsewhere;
    // The user chose a link to a list: the list is written, the link stays.
    elsewhere.write("list.csv", "old");
    folder.symlink(elsewhere.file("list.csv"), "link.csv");
    ASSERT_EQ(save_csv(folder.file("link.csv"), {}, kFrench).value(), "null");
    EXPECT_EQ(elsewhere.read("list.csv"), kBom + kFrenchHeading);
    struct stat st;
    ASSERT_EQ(::lstat(folder.file("link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A relative target is read from the folder of the link that holds it, hop by hop.
    folder.make_folder("sub");
    folder.write("sub/list.csv", "old");
    folder.symlink("list.csv", "sub/hop.csv");
    folder.symlink("sub/hop.csv", "relative.csv");
    ASSERT_EQ(save_csv(folder.file("relative.csv"), {}, kFrench).value(), "null");
    EXPECT_EQ(folder.read("sub/list.csv"), kBom + kFrenchHeading);
    ASSERT_EQ(::lstat(folder.file("sub/hop.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Anything else fails naming the path and writes nothing. Before, a device
    // was replaced by a regular file, a FIFO likewise, and a dangling link
    // created the file it named.
    ASSERT_EQ(::mkfifo(folder.file("fifo.csv").c_str(), 0644), 0);
    folder.symlink(folder.file("fifo.csv"), "to-fifo.csv");
    folder.symlink(elsewhere.file("planted.csv"), "dangling.csv");
    folder.make_folder("folder.csv");
    // mknod succeeds only with the privilege to make device nodes; without it the device case is
    // skipped below.
    const bool devices = ::mknod(folder.file("null.csv").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"fifo.csv", "a FIFO, not a regular file"},
        {"to-fifo.csv", "a FIFO, not a regular file"},
        {"dangling.csv", "a symbolic link to a missing file"},
        {"folder.csv", "a folder, not a regular file"},
        {"null.csv", "a device, not a regular file"},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "null.csv" && !devices) continue;  // only root makes device nodes
        // The error names the path as given, so for to-fifo.csv it is the link's path, followed by
        // what its final target is.
        EXPECT_EQ(save_csv(folder.file(c.name), {}, kFrench).error(),
                  "csv_write::" + folder.file(c.name) + ": " + c.error);
    }
    // The FIFO and the device are still what they were: nothing replaced them.
    ASSERT_EQ(::lstat(folder.file("fifo.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (devices) {
        ASSERT_EQ(::lstat(folder.file("null.csv").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // The dangling link pointed into elsewhere; planted.csv being absent shows no file was created
    // through it.
    EXPECT_EQ(elsewhere.listing(), std::vector<std::string>{"list.csv"});
}

// Python's csv module reads the written file back: utf-8-sig drops the BOM, newline='' lets quoted
// cells keep their \r\n, and ';' is the delimiter. Skipped where python3 is not installed.
TEST(SaveCsvInterop, PythonCsvReaderGetsTheSameCells) {
    if (!test::tool_available("python3")) GTEST_SKIP() << "python3 is not installed";
    ScratchFolder folder;
    const std::string dest = folder.file("list.csv");
    const std::vector<Item> items = {
        row("IMG_0042.jpg", "peut", " Elle a dit \"magnifique\"; à refaire\ndemain ", {}, true),
        row("IMG;1\".jpg", std::nullopt, "", {"lea@example.fr", "tom@example.org"}),
        row("IMG_3.png", "coeur", "ligne 1\r\nligne 2\n\nligne 4\ttab", {"x@y.z"}, true),
    };
    ASSERT_EQ(save_csv(dest, items, kFrench).value(), "null");

    const auto run = test::run_tool({"python3", "-c",
                                     "import csv, json, sys\n"
                                     "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                     "    json.dump(list(csv.reader(f, delimiter=';')), sys.stdout)\n",
                                     dest});
    ASSERT_EQ(run.status, 0);
    // Every cell arrives as a string, the star count too, with an empty star cell for the item
    // without a level; the name holding a semicolon and a quote comes back whole.
    const nlohmann::json expected = {
        {"Photo", "Niveau", "Étoiles", "Commentaire", "E-mails", "Réseaux sociaux"},
        {"IMG_0042.jpg", "Peut-être", "3", "Elle a dit \"magnifique\"; à refaire\ndemain", "", "Oui"},
        {"IMG;1\".jpg", "Sans note", "", "", "lea@example.fr, tom@example.org", ""},
        {"IMG_3.png", "Coup de cœur", "5", "ligne 1\r\nligne 2\n\nligne 4\ttab", "x@y.z", "Oui"},
    };
    EXPECT_EQ(nlohmann::json::parse(run.out), expected);
}

}  // namespace
}  // namespace mf
