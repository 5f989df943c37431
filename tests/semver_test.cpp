// The configuration's version must be a semantic version.

#include <gtest/gtest.h>

#include "framework/semver.hpp"

namespace {

using mf::fw::parse_semver;

// "0.1.0" has no pre-release or build part, and both come back as empty strings rather than
// failing.
TEST(SemVer, ReadsTheParts) {
    auto v = parse_semver("0.1.0");
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->major, 0u);
    EXPECT_EQ(v->minor, 1u);
    EXPECT_EQ(v->patch, 0u);
    EXPECT_EQ(v->pre, "");
    EXPECT_EQ(v->build, "");

    // The pre-release ends at the first "+", so the later "-x" stays inside the build text.
    auto full = parse_semver("10.20.30-rc.1+build.5-x");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->major, 10u);
    EXPECT_EQ(full->pre, "rc.1");
    EXPECT_EQ(full->build, "build.5-x");
}

// Each refusal's message must contain the refused text. The second-to-last input is one past the
// largest 64-bit unsigned value.
TEST(SemVer, RefusesMalformedVersions) {
    for (const char* bad :
         {"", "0.1", "0.1.0.0", "01.1.0", "0.01.0", "0.1.00", "v0.1.0", "0.1.0-", "0.1.0+", "0.1.0-rc..1", "0.1.0-01",
          "0.1.0-rc_1", " 0.1.0", "0.1.0 ", "0.-1.0", "18446744073709551616.0.0", "0.1.x"}) {
        auto v = parse_semver(bad);
        EXPECT_FALSE(v) << "accepted \"" << bad << "\"";
        if (!v) {
            EXPECT_NE(v.error().find(bad), std::string::npos) << v.error();
        }
    }
}

TEST(SemVer, BuildMetadataMayHaveLeadingZeros) {
    // Leading zeros are refused only in numeric identifiers; build metadata and "0alpha" are
    // exempt.
    EXPECT_TRUE(parse_semver("1.0.0+001"));
    EXPECT_TRUE(parse_semver("1.0.0-0alpha"));  // alphanumeric, not numeric
    EXPECT_TRUE(parse_semver("18446744073709551615.0.0"));
}

}  // namespace
