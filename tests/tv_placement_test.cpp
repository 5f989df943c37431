/*
 * Checks choose_tv_placement, which takes the display list, the primary display and an optional
 * chosen index. It returns either a plain 960 by 540 window with no position or display, or a
 * full-screen window on the chosen display at that display's logical position and size. Logical
 * values are physical ones divided by the display's scale factor, and unusable scales count as 1.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tv_placement.hpp"

namespace {

using mf::choose_tv_placement;
using mf::fw::Monitor;

// All fixtures share one name; the tests vary only position, size and scale.
Monitor display(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, double scale = 1.0) {
    Monitor m;
    m.name = "display";
    m.x = x;
    m.y = y;
    m.width = w;
    m.height = h;
    m.scale_factor = scale;
    return m;
}

const Monitor kLaptop = display(0, 0, 2880, 1800, 2.0);
const Monitor kTv = display(2880, 0, 3840, 2160, 2.0);

struct PlainCase {
    std::string what;
    std::vector<Monitor> monitors;
    std::optional<Monitor> primary;
    std::optional<std::uint64_t> chosen;
};

class PlainWindow : public ::testing::TestWithParam<PlainCase> {};

// Plain means no full screen, no position and no display index, whatever led to it.
TEST_P(PlainWindow, Is960By540WithoutPosition) {
    const PlainCase& c = GetParam();
    const auto p = choose_tv_placement(c.monitors, c.primary, c.chosen);
    EXPECT_FALSE(p.fullscreen);
    EXPECT_EQ(p.width, 960);
    EXPECT_EQ(p.height, 540);
    EXPECT_FALSE(p.position.has_value());
    EXPECT_FALSE(p.monitor.has_value());
}

// Each case is one way to a plain window: the chosen display is the primary or sits at its
// position, no index is given, the index is out of range (up to the largest uint64 value), or
// there are no displays; each instance is named after its what field.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainWindow,
    ::testing::Values(PlainCase{"OneDisplayChosen", {kLaptop}, kLaptop, 0},
                      PlainCase{"NoneChosen", {kLaptop, kTv}, kLaptop, std::nullopt},
                      PlainCase{"IndexEqualToCount", {kLaptop, kTv}, kLaptop, 2},
                      PlainCase{"IndexFarPastEnd", {kLaptop, kTv}, kLaptop, std::numeric_limits<std::uint64_t>::max()},
                      PlainCase{"NoDisplaysAtAll", {}, std::nullopt, 0},
                      // A mirror of the main display sits at the primary's position.
                      PlainCase{"MirrorAtPrimaryPosition", {kLaptop, display(0, 0, 1920, 1080)}, kLaptop, 1},
                      PlainCase{"PrimaryChosenWhenListedSecond", {kTv, kLaptop}, kLaptop, 1}),
    [](const auto& info) { return info.param.what; });

TEST(TvPlacement, SecondDisplayAtScaleTwoGoesFullScreenInLogicalUnits) {
    // kTv at physical (2880, 0), 3840 by 2160 at scale 2 becomes (1440, 0), 1920 by 1080, on
    // monitor index 1.
    const auto p = choose_tv_placement({kLaptop, kTv}, kLaptop, 1);
    EXPECT_TRUE(p.fullscreen);
    ASSERT_TRUE(p.position.has_value());
    EXPECT_EQ(p.position->first, 1440);
    EXPECT_EQ(p.position->second, 0);
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 1080);
    EXPECT_EQ(p.monitor, 1u);
}

TEST(TvPlacement, PositionDifferingOnlyInYIsAnotherDisplay) {
    const Monitor below = display(0, 1800, 1920, 1080, 1.0);
    // Sharing x with the primary is not enough to be it; both coordinates must match.
    const auto p = choose_tv_placement({kLaptop, below}, kLaptop, 1);
    EXPECT_TRUE(p.fullscreen);
    EXPECT_EQ(p.position, (std::pair<double, double>{0, 1800}));
}

TEST(TvPlacement, WithoutPrimaryEveryValidIndexGoesFullScreen) {
    // Even the display at the origin: nothing says it is the main one.
    for (std::uint64_t i : {0u, 1u}) {
        const auto p = choose_tv_placement({kLaptop, kTv}, std::nullopt, i);
        EXPECT_TRUE(p.fullscreen) << i;
        EXPECT_EQ(p.monitor, i);
    }
    // Index 2 is past the end of a two-display list, so it stays plain even without a primary.
    EXPECT_FALSE(choose_tv_placement({kLaptop, kTv}, std::nullopt, 2).fullscreen);
}

TEST(TvPlacement, NegativePositionsAndFractionalScaleDivideExactly) {
    // Left of the primary, 1.5 scale: physical values turned to floating point first.
    const Monitor left = display(-2560, -300, 2560, 1440, 1.5);
    // Expected values: x -2560/1.5, about -1706.67; y -300/1.5 = -200; width 2560/1.5; height
    // 1440/1.5 = 960. DOUBLE_EQ allows for rounding.
    const auto p = choose_tv_placement({kLaptop, left}, kLaptop, 1);
    ASSERT_TRUE(p.fullscreen);
    EXPECT_DOUBLE_EQ(p.position->first, -2560 / 1.5);
    EXPECT_DOUBLE_EQ(p.position->second, -200);
    EXPECT_DOUBLE_EQ(p.width, 2560 / 1.5);
    EXPECT_DOUBLE_EQ(p.height, 960);
}

TEST(TvPlacement, UnusableScaleCountsAsOne) {
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::denorm_min()}) {
        // Zero, negative, NaN, infinite and the smallest denormal scale each leave position and
        // size at their physical values, as scale 1 would.
        const auto p = choose_tv_placement({kLaptop, display(1920, 0, 1280, 720, bad)}, kLaptop, 1);
        ASSERT_TRUE(p.fullscreen) << bad;
        EXPECT_EQ(p.position, (std::pair<double, double>{1920, 0})) << bad;
        EXPECT_EQ(p.width, 1280) << bad;
        EXPECT_EQ(p.height, 720) << bad;
    }
}

}  // namespace
