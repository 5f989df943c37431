#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/allow_list.hpp"

namespace {

using mf::fw::AllowList;
using mf::fw::asset_file_path;

struct PathCase {
    const char* file;
    bool allowed;
};

TEST(AllowList, EmptyListRefusesEverything) {
    AllowList list;
    EXPECT_FALSE(list.is_allowed("/shoot/a.jpg"));
    EXPECT_FALSE(list.is_allowed("/a.jpg"));
}

TEST(AllowList, OnlyDirectFilesOfAnAllowedFolder) {
    AllowList list;
    list.allow("/home/u/shoot");
    const PathCase cases[] = {
        {"/home/u/shoot/a.jpg", true},
        {"/home/u/shoot//a.jpg", true},  // doubled slash tolerated
        {"//home///u/shoot/a.jpg", true},
        {"/home/u/shoot/.morrowfell.json", true},  // a dot file is still a direct file
        {"/home/u/shoot/sub/a.jpg", false},        // not recursive
        {"/home/u/shoot", false},                  // the folder itself names no file in it
        {"/home/u/shoot/", false},
        {"/home/u/shootx/a.jpg", false},  // prefix trick
        {"/home/u/shoo/a.jpg", false},
        {"/home/u/a.jpg", false},                 // the parent of the folder
        {"/home/u/shoot/../shoot/a.jpg", false},  // ".." refused even when it lands inside
        {"/home/u/shoot/sub/../a.jpg", false},
        {"/home/u/./shoot/a.jpg", false},  // "." refused
        {"/home/u/shoot/./a.jpg", false},
        {"/home/u/shoot/..", false},
        {"home/u/shoot/a.jpg", false},  // relative
        {"", false},
        {"/HOME/u/shoot/a.jpg", false},  // bytes compared exactly
    };
    for (const auto& c : cases) EXPECT_EQ(list.is_allowed(c.file), c.allowed) << c.file;
}

TEST(AllowList, TrailingSlashAndDoubledSlashesInTheFolderDoNotMatter) {
    const char* folders[] = {"/a/b/", "/a//b", "//a/b///"};
    for (const char* folder : folders) {
        AllowList list;
        list.allow(folder);
        EXPECT_TRUE(list.is_allowed("/a/b/x.jpg")) << folder;
        EXPECT_FALSE(list.is_allowed("/a/bc/x.jpg")) << folder;
        EXPECT_FALSE(list.is_allowed("/a/b/c/x.jpg")) << folder;
    }
}

TEST(AllowList, KeepsTheFolderTextAsGivenOnce) {
    AllowList list;
    list.allow("/a/b/");
    list.allow("/a//b");  // the same folder: not listed twice
    list.allow("/c");
    EXPECT_EQ(list.folders(), (std::vector<std::string>{"/a/b/", "/c"}));
}

TEST(AllowList, RootFolderAllowsOnlyFilesAtTheRoot) {
    AllowList list;
    list.allow("/");
    EXPECT_TRUE(list.is_allowed("/x.jpg"));
    EXPECT_FALSE(list.is_allowed("/etc/passwd"));
}

TEST(AllowList, RelativeFolderNeverMatches) {
    AllowList list;
    list.allow("shoot");
    EXPECT_FALSE(list.is_allowed("/shoot/a.jpg"));
    EXPECT_FALSE(list.is_allowed("shoot/a.jpg"));
}

TEST(AllowList, GrowsSafelyWhileBeingRead) {
    AllowList list;
    std::jthread writer([&] {
        for (int i = 0; i < 2000; ++i) list.allow("/f" + std::to_string(i));
    });
    int seen = 0;
    for (int i = 0; i < 2000; ++i) seen += list.is_allowed("/f" + std::to_string(i) + "/x.jpg");
    writer.join();
    EXPECT_LE(seen, 2000);
    EXPECT_TRUE(list.is_allowed("/f1999/x.jpg"));
    EXPECT_EQ(list.folders().size(), 2000u);
}

struct DecodeCase {
    const char* request;
    const char* path;  // nullptr: refused
};

TEST(AssetFilePath, DecodesTheRequestIntoAFilePath) {
    const DecodeCase cases[] = {
        {"asset://localhost/%2Fhome%2Fu%2Fa.jpg", "/home/u/a.jpg"},
        {"/%2Fhome%2Fu%2Fa.jpg", "/home/u/a.jpg"},  // the path part alone
        {"/%2fhome%2fu%2fa.jpg", "/home/u/a.jpg"},  // lower-case hex
        {"asset://localhost//home/u/a.jpg", "/home/u/a.jpg"},
        {"/%2Fshoot%2Fcaf%C3%A9%20n%C2%B01.jpg",
         "/shoot/caf\xC3\xA9 n\xC2\xB0"
         "1.jpg"},
        {"/%2Fshoot%2F100%25.jpg", "/shoot/100%.jpg"},
        {"/%2Fa%2F%3Fb%23c.jpg", "/a/?b#c.jpg"},    // encoded ? and # are part of the name
        {"/%2Fa%2Fb.jpg?v=2#top", "/a/b.jpg"},      // a real query and fragment are not
        {"/%2Fa%2F%2E%2E%2Fb.jpg", "/a/../b.jpg"},  // decoded as is; the allow-list refuses it
        {"/%2Fa%00b", nullptr},                     // NUL
        {"/%2Fa%2", nullptr},                       // truncated escape
        {"/%2Fa%zz", nullptr},                      // not hex
        {"/", nullptr},                             // no path at all
        {"asset://localhost", nullptr},
        {"%2Fa", nullptr},  // no separator after the host
    };
    for (const auto& c : cases) {
        auto got = asset_file_path(c.request);
        if (c.path) {
            ASSERT_TRUE(got.has_value()) << c.request << ": " << got.error();
            EXPECT_EQ(*got, c.path) << c.request;
        } else {
            EXPECT_FALSE(got.has_value()) << c.request << " -> " << got.value_or("");
        }
    }
}

TEST(AssetFilePath, EncodedTraversalIsRefusedByTheList) {
    AllowList list;
    list.allow("/shoot");
    const char* requests[] = {
        "/%2Fshoot%2F..%2Fetc%2Fpasswd",
        "/%2Fshoot%2F%2E%2E%2Fshoot%2Fa.jpg",
        "/%2Fshoot%2F.%2Fa.jpg",
        "/%2Fshoot%2Fsub%2Fa.jpg",
        "/shoot/a.jpg",  // unencoded: "shoot/a.jpg" after the host separator is relative
    };
    for (const char* r : requests) {
        auto path = asset_file_path(r);
        EXPECT_TRUE(!path || !list.is_allowed(*path)) << r;
    }
    auto ok = asset_file_path("/%2Fshoot%2Fa.jpg");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(list.is_allowed(*ok));
}

}  // namespace
