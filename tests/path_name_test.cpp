// Names within path text: joining, a file name's extension and stem.

#include <gtest/gtest.h>

#include "base/path_name.hpp"

namespace mf {
namespace {

// A trailing separator on the folder is reused, but only one: a doubled one stays as written, and
// the root folder gives "/c.jpg", not "//c.jpg".
TEST(JoinPath, OneSeparatorUnlessTheFolderEndsWithOne) {
    EXPECT_EQ(join_path("/a/b", "c.jpg"), "/a/b/c.jpg");
    EXPECT_EQ(join_path("/a/b/", "c.jpg"), "/a/b/c.jpg");
    EXPECT_EQ(join_path("/a/b//", "c.jpg"), "/a/b//c.jpg");
    EXPECT_EQ(join_path("rel", ".morrowfell.json"), "rel/.morrowfell.json");
    EXPECT_EQ(join_path("/", "c.jpg"), "/c.jpg");
}

// A leading dot does not start an extension: ".CR3" is all stem, while ".a.b" splits at its last
// dot. A trailing dot gives an empty extension and is dropped from the stem.
TEST(FileName, ExtensionAndStemSplitAtTheLastDot) {
    const struct {
        const char* name;
        const char* extension;
        const char* stem;
    } cases[] = {
        {"IMG.CR3", "CR3", "IMG"}, {"a.b.c", "c", "a.b"}, {"IMG", "", "IMG"}, {"IMG.", "", "IMG"},
        {".CR3", "", ".CR3"},      {".a.b", "b", ".a"},   {"", "", ""},       {"..", "", "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_extension(c.name), c.extension) << "name: " << c.name;
        EXPECT_EQ(file_stem(c.name), c.stem) << "name: " << c.name;
    }
}

// Case is folded only for ASCII letters, and the whole text must match, so "jp" and "png " fail.
TEST(FileName, ExtensionIsComparesAsciiLettersInEitherCase) {
    const struct {
        const char* extension;
        const char* expected;
        bool same;
    } cases[] = {
        {"jpg", "jpg", true},   {"JPG", "jpg", true},         {"JpEg", "jpeg", true},
        {"jpeg", "jpg", false}, {"jp", "jpg", false},         {"", "jpg", false},
        {"png ", "png", false}, {"J\xC3\x8FG", "jpg", false},  // no mapping beyond ASCII
    };
    for (const auto& c : cases) EXPECT_EQ(extension_is(c.extension, c.expected), c.same) << c.extension;
}

}  // namespace
}  // namespace mf
