// The configuration compiled into the program.

#include <gtest/gtest.h>

#include <string>

#include "framework/app_config.hpp"
#include "framework/cache_dir.hpp"
#include "framework/semver.hpp"
#include "support/source_tree.hpp"

namespace {

const mf::fw::AppConfig& config = mf::fw::app_config();

TEST(AppConfig, Identity) {
    EXPECT_EQ(config.product_name, "Morrowfell");
    EXPECT_EQ(config.package_name, "morrowfell");
    EXPECT_EQ(config.version, mf::test::configured_version());
    auto v = mf::fw::parse_semver(config.version);
    ASSERT_TRUE(v) << v.error();
    ASSERT_EQ(config.authors.size(), 1u);
    EXPECT_EQ(config.authors[0], "Zivo");
    // French with an em dash: 53 bytes of UTF-8 survive the generator intact.
    EXPECT_EQ(config.description, "Morrowfell \xE2\x80\x94 la derni\xC3\xA8re photo en direct sur la TV");
    EXPECT_EQ(config.description.size(), 53u);
}

// The cache and data folders are named by the same identifier.
TEST(AppConfig, IdentifierNamesTheFolders) { EXPECT_EQ(config.identifier, mf::fw::kAppIdentifier); }

TEST(AppConfig, MainWindow) {
    const auto& w = config.main_window;
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Morrowfell");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 820);
    EXPECT_EQ(w.min_width, 1000);
    EXPECT_EQ(w.min_height, 680);
    EXPECT_TRUE(w.center);
    EXPECT_EQ(w.background_rgba, 0x0D1330FFu);
}

TEST(AppConfig, DefaultIconIs32x32Rgba) {
    EXPECT_EQ(config.icon_width, 32);
    EXPECT_EQ(config.icon_height, 32);
    ASSERT_EQ(config.icon_rgba.size(), 4096u);
    auto px = [&](int x, int y) { return config.icon_rgba.subspan(static_cast<std::size_t>(y * 32 + x) * 4, 4); };
    EXPECT_EQ(px(0, 0)[3], 0) << "the rounded corners are transparent";
    EXPECT_EQ(px(31, 31)[3], 0);
    EXPECT_EQ(px(16, 4)[3], 255) << "the square itself is opaque";
    // The red focus dot sits in the middle.
    auto centre = px(16, 16);
    EXPECT_GT(centre[0], 150);
    EXPECT_LT(centre[1], 120);
    EXPECT_LT(centre[2], 120);
}

}  // namespace
