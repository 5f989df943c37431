// The RAW folder index, the matching key and scan_raw.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/commands.hpp"
#include "app/raw_index.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

using test::ScratchFolder;

// Copies the index into a std::map, so comparisons do not depend on the order the index iterates
// in.
std::map<std::string, std::string> sorted(const RawIndex& index) { return {index.begin(), index.end()}; }

// The key is the last path component's stem, lower-cased by full Unicode mapping; the stem ends at
// the last dot unless that dot starts the name, and a trailing dot leaves an empty extension that
// is dropped.
TEST(StemKey, FoldsCaseOfTheLastComponentsStem) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"IMG_0412.JPG", "img_0412"},
        {"img_0412.CR3", "img_0412"},
        {"IMG_0412.edit.JPG", "img_0412.edit"},
        {"IMG_0412", "img_0412"},
        {"IMG_0412.", "img_0412"},
        {".CR3", ".cr3"},  // the only dot starts the name: all of it is the stem
        {".hidden.CR3", ".hidden"},
        // Unicode default mappings, not ASCII-only ones.
        {"ÉTÉ.CR3", "été"},
        {"été.jpg", "été"},
        {"ΟΔΟΣ.NEF", "οδος"},  // final sigma at the end of a word
        {"ΣΑΣ ΣΑΣ.NEF", "σας σας"},
        {"İSTANBUL.ARW", "i\xCC\x87stanbul"},  // full mapping: i + combining dot above
        // Paths: the last component counts; trailing "/" and "." are ignored.
        {"shoot/day 1/IMG_1.JPG", "img_1"},
        {"/abs/IMG_2.png", "img_2"},
        {"a/IMG_3.JPG/", "img_3"},
        {"a/IMG_4.JPG/.", "img_4"},
        {"a/./IMG_5.JPG", "img_5"},
        // No last component: the empty key that no RAW file has.
        {"", ""},
        {"/", ""},
        {".", ""},
        {"..", ""},
        {"a/..", ""},
        {"a/../", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(stem_key(c.name), c.key) << "name: " << c.name;
}

// Kept: regular files, links to them included, whose names are valid UTF-8, do not start with a
// dot and have a non-empty extension outside the listed photo, sidecar, temporary and video kinds.
TEST(IndexRawFolder, KeepsOnlyVisibleRegularFilesOfRawKinds) {
    ScratchFolder raw;
    raw.write("IMG_0001.CR3", "raw");
    raw.write("img_0002.Cr3", "raw");
    raw.write("IMG_0003.txt", "any other extension counts");
    raw.write("ÉTÉ.NEF", "raw");
    raw.symlink("IMG_0001.CR3", "IMG_0004.DNG");  // indexed under the link's own name
    // Never indexed:
    raw.write(".IMG_0010.CR3", "hidden");
    raw.write("._IMG_0011.CR3", "hidden");
    raw.write(".CR3", "hidden");
    raw.make_folder("IMG_0012.CR3");
    raw.write("IMG_0013", "no extension");
    raw.write("IMG_0014.", "empty extension");
    // A link is judged by what it points to, so a broken one is not a regular file.
    raw.symlink("nowhere.CR3", "IMG_0015.CR3");  // broken link
    raw.write("IMG_0016.\xFF\xFE", "extension not UTF-8");
    raw.write("IMG_\xC3.CR3", "name not UTF-8");
    for (const char* excluded :
         {"a.jpg", "b.JPEG", "c.Png", "d.HEIC", "e.xmp", "f.xmp.bak", "g.tmp", "h.Json", "i.MOV", "j.mp4"})
        raw.write(excluded, "not a RAW file");

    const auto index = index_raw_folder(raw.path());
    ASSERT_TRUE(index.has_value()) << index.error();
    const std::map<std::string, std::string> expected = {
        {"img_0001", raw.file("IMG_0001.CR3")}, {"img_0002", raw.file("img_0002.Cr3")},
        {"img_0003", raw.file("IMG_0003.txt")}, {"été", raw.file("ÉTÉ.NEF")},
        {"img_0004", raw.file("IMG_0004.DNG")},
    };
    // The link IMG_0004.DNG maps to its own path, not to its target's.
    EXPECT_EQ(sorted(*index), expected);
}

// Four files share the stem img_0412; the .xmp is never indexed, so the value is the path of
// whichever other file the folder listing gives last.
TEST(IndexRawFolder, TheLastListedFileOfAStemWins) {
    ScratchFolder raw;
    for (const char* name : {"IMG_0412.CR3", "IMG_0412.DNG", "img_0412.thm", "IMG_0412.xmp"}) raw.write(name, "x");
    std::string last;
    for (const auto& name : raw.listing())
        if (name != "IMG_0412.xmp") last = name;

    const auto index = index_raw_folder(raw.path());
    ASSERT_TRUE(index.has_value());
    // All the indexed files share one key, so a single entry shows that later files replace
    // earlier ones rather than adding to them.
    ASSERT_EQ(index->size(), 1u);
    EXPECT_EQ(index->at("img_0412"), raw.file(last));
}

TEST(IndexRawFolder, JoinsTheFolderTextWithOneSlash) {
    ScratchFolder raw;
    raw.write("A.CR3", "x");
    const auto plain = index_raw_folder(raw.path());
    const auto slashed = index_raw_folder(raw.path() + "/");
    ASSERT_TRUE(plain && slashed);
    EXPECT_EQ(plain->at("a"), raw.path() + "/A.CR3");
    EXPECT_EQ(slashed->at("a"), raw.path() + "/A.CR3");
}

// Errors read raw_unreadable:: followed by the system message and errno: 2 for a missing path, 20
// for a file, 22 for text holding a NUL.
TEST(IndexRawFolder, UnlistableFolderIsRawUnreadable) {
    ScratchFolder root;
    root.write("file.CR3", "x");
    EXPECT_EQ(index_raw_folder(root.file("absent")).error(), "raw_unreadable::No such file or directory (os error 2)");
    EXPECT_EQ(index_raw_folder(root.file("file.CR3")).error(), "raw_unreadable::Not a directory (os error 20)");
    // Before: cut at the NUL, the text named the folder itself and was listed.
    EXPECT_EQ(index_raw_folder(root.path() + std::string("\0/elsewhere", 11)).error(),
              "raw_unreadable::Invalid argument (os error 22)");

    root.make_folder("locked");
    root.write("locked/IMG.CR3", "x");
    // The scratch root is opened to everyone, so an unprivileged run can reach locked, whose mode
    // is then cleared.
    root.open_to_everyone();
    ::chmod((root.file("locked")).c_str(), 0);
    // Root would list a mode-0 folder anyway, so the listing is tried without privileges to get
    // EACCES.
    const std::string error = test::run_unprivileged([&] { return index_raw_folder(root.file("locked")).error(); });
    EXPECT_EQ(error, "raw_unreadable::Permission denied (os error 13)");
}

// The answer is compact JSON: the count of names whose key has a RAW file, the names without one
// exactly as given, and the upper-cased extensions of the matched RAW files, each once, in
// first-seen order.
TEST(ScanRaw, CountsMatchesListsMissingAndExtensions) {
    ScratchFolder raw;
    for (const char* name : {"img_0412.CR3", "IMG_0500.Cr3", "IMG_0600.nef", "ÉTÉ.arw", "Straße.raw"})
        raw.write(name, "x");
    // A .JPG is never indexed, so IMG_0700 has no RAW file even though the folder holds that stem.
    raw.write("IMG_0700.JPG", "a copy only");

    // Straße keys as straße, but STRASSE lower-cases to strasse, so only straße.jpg matches; odd
    // names and a path's last component follow the stem_key rules.
    const struct {
        const char* what;
        std::vector<std::string> names;
        const char* answer;
    } cases[] = {
        {"case ignored on both sides", {"IMG_0412.JPG"}, R"({"found":1,"missing":[],"extensions":["CR3"]})"},
        {"extension upper-cased", {"img_0500.jpg"}, R"({"found":1,"missing":[],"extensions":["CR3"]})"},
        {"JPEG and PNG of one stem both count; extensions once",
         {"IMG_0412.JPG", "IMG_0412.PNG", "IMG_0500.JPG"},
         R"({"found":3,"missing":[],"extensions":["CR3"]})"},
        {"first-seen order",
         {"IMG_0600.JPG", "IMG_0412.JPG", "été.jpg"},
         R"({"found":3,"missing":[],"extensions":["NEF","CR3","ARW"]})"},
        {"duplicates count twice and stay in missing",
         {"IMG_0412.JPG", "IMG_0412.JPG", "IMG_9999.JPG", "IMG_9999.JPG"},
         R"({"found":2,"missing":["IMG_9999.JPG","IMG_9999.JPG"],"extensions":["CR3"]})"},
        {"only a JPEG copy in the RAW folder",
         {"IMG_0700.JPG"},
         R"({"found":0,"missing":["IMG_0700.JPG"],"extensions":[]})"},
        {"empty and odd names are missing, unchanged",
         {"", "a\"b\\c.jpg", "IMG_0412.edit.JPG"},
         R"({"found":0,"missing":["","a\"b\\c.jpg","IMG_0412.edit.JPG"],"extensions":[]})"},
        {"a path in names matches by its last component",
         {"/elsewhere/IMG_0412.jpg"},
         R"({"found":1,"missing":[],"extensions":["CR3"]})"},
        {"case mapping is not case folding",
         {"STRASSE.jpg", "straße.jpg"},
         R"({"found":1,"missing":["STRASSE.jpg"],"extensions":["RAW"]})"},
        {"empty names", {}, R"({"found":0,"missing":[],"extensions":[]})"},
    };
    for (const auto& c : cases) {
        const auto answer = scan_raw(raw.path(), c.names);
        ASSERT_TRUE(answer.has_value()) << c.what << ": " << answer.error();
        EXPECT_EQ(*answer, c.answer) << c.what;
    }
}

// The extension is upper-cased by full mapping, so ß becomes the two letters SS.
TEST(ScanRaw, UpperCasesExtensionsByTheFullMapping) {
    ScratchFolder raw;
    raw.write("a.ß", "x");
    raw.write("b.é", "x");
    EXPECT_EQ(scan_raw(raw.path(), {"A.jpg", "B.jpg"}).value(), R"({"found":2,"missing":[],"extensions":["SS","É"]})");
}

// Each call lists the folder again, so a RAW file written after the first call is found by the
// second.
TEST(ScanRaw, SeesFilesAddedBetweenCalls) {
    ScratchFolder raw;
    EXPECT_EQ(scan_raw(raw.path(), {"IMG_1.JPG"}).value(), R"({"found":0,"missing":["IMG_1.JPG"],"extensions":[]})");
    raw.write("IMG_1.RAF", "x");
    EXPECT_EQ(scan_raw(raw.path(), {"IMG_1.JPG"}).value(), R"({"found":1,"missing":[],"extensions":["RAF"]})");
}

// The folder is listed before any name is looked at, so an empty name list still reports the
// error.
TEST(ScanRaw, UnreadableFolderFailsEvenWithoutNames) {
    ScratchFolder root;
    EXPECT_EQ(scan_raw(root.file("absent"), {}).error(), "raw_unreadable::No such file or directory (os error 2)");
    EXPECT_EQ(scan_raw(root.file("absent"), {"IMG_1.JPG"}).error(),
              "raw_unreadable::No such file or directory (os error 2)");
}

}  // namespace
}  // namespace mf
