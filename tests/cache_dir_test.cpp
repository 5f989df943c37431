/*
 * Tests how base_dir_from picks a cache or data folder and appends lu.morrowfell.app. An absolute,
 * non-empty XDG value wins; otherwise HOME with the given subfolder is used; otherwise the home
 * from the password database is used. It also checks that app_cache_dir reads the real
 * XDG_CACHE_HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/cache_dir.hpp"

namespace {

using mf::fw::base_dir_from;
using mf::fw::BaseDirInputs;

// The inputs are, in order, the XDG value, HOME and the password-database home; nullopt means
// unset.
struct Case {
    const char* name;
    BaseDirInputs in;
    const char* cache;  // nullptr: an error
};

TEST(CacheDir, FollowsTheXdgRules) {
    // A relative or empty XDG value is ignored and an empty HOME counts as unset. Trailing slashes
    // are dropped, so there is no doubled slash before the identifier.
    const Case cases[] = {
        {"xdg absolute wins", {"/x/cache", "/home/u", "/pw"}, "/x/cache/lu.morrowfell.app"},
        {"xdg trailing slash", {"/x/cache/", "/home/u", std::nullopt}, "/x/cache/lu.morrowfell.app"},
        {"xdg relative ignored", {"rel/cache", "/home/u", std::nullopt}, "/home/u/.cache/lu.morrowfell.app"},
        {"xdg empty ignored", {"", "/home/u", std::nullopt}, "/home/u/.cache/lu.morrowfell.app"},
        {"home only", {std::nullopt, "/home/u", std::nullopt}, "/home/u/.cache/lu.morrowfell.app"},
        {"home with slash", {std::nullopt, "/home/u/", std::nullopt}, "/home/u/.cache/lu.morrowfell.app"},
        {"empty home: password database", {std::nullopt, "", "/pw/u"}, "/pw/u/.cache/lu.morrowfell.app"},
        {"no home: password database", {std::nullopt, std::nullopt, "/pw/u"}, "/pw/u/.cache/lu.morrowfell.app"},
        {"nothing", {std::nullopt, std::nullopt, std::nullopt}, nullptr},
        {"relative xdg and nothing else", {"c", std::nullopt, std::nullopt}, nullptr},
    };
    for (const auto& c : cases) {
        // ".cache" is the folder used under a home; "cache" is the word that appears in the error
        // message.
        auto got = base_dir_from(c.in, ".cache", "cache");
        if (c.cache) {
            ASSERT_TRUE(got.has_value()) << c.name;
            EXPECT_EQ(*got, c.cache) << c.name;
        } else {
            ASSERT_FALSE(got.has_value()) << c.name;
            // Every case without a usable input gives this same message.
            EXPECT_EQ(got.error(), "the cache folder cannot be determined: no home folder");
        }
    }
}

TEST(CacheDir, DataFolderUsesLocalShare) {
    auto got = base_dir_from({std::nullopt, "/home/u", std::nullopt}, ".local/share", "data");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "/home/u/.local/share/lu.morrowfell.app");
}

TEST(CacheDir, ReadsTheEnvironment) {
    // The old value is saved and then restored before any assertion runs, so a failure does not
    // leave the variable changed for later tests.
    const char* old = std::getenv("XDG_CACHE_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_CACHE_HOME", "/tmp/mf-cache-home", 1);
    auto got = mf::fw::app_cache_dir();
    if (old)
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "/tmp/mf-cache-home/lu.morrowfell.app");
}

}  // namespace
