#include "base/json_bounds.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Before, a page's value went straight to the parser and the event relay's
// recursive copy: 200,000 levels overflowed the stack and killed the app.
TEST(JsonBounds, DepthIsCountedWithoutRecursion) {
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"null", true},
        {nested(64), true},
        {nested(65), false},
        {"{\"a\":" + nested(63) + "}", true},
        {"{\"a\":" + nested(64) + "}", false},
        {nested(200'000), false},
        {std::string(200'000, '{'), false},            // unclosed: still stopped at level 65
        {"\"" + std::string(1000, '[') + "\"", true},  // brackets in a string are text
        {"[\"\\\"[[[[\"]", true},                      // an escaped quote does not end the string
        {"[\"\\\\\"," + nested(64) + "]", false},      // an escaped backslash does
    };
    for (const auto& c : cases) {
        const auto r = mf::check_json_bounds(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text.substr(0, 80);
        if (!r) {
            EXPECT_EQ(r.error(), "the value is nested deeper than 64 levels");
        }
    }
    // A request's envelope is allowed on top of its arguments' 64 levels.
    EXPECT_TRUE(mf::check_json_bounds("{\"args\":" + nested(64) + "}", 1).has_value());
    EXPECT_EQ(mf::check_json_bounds("{\"args\":" + nested(65) + "}", 1).error(),
              "the value is nested deeper than 64 levels");
    // Whatever passes can be parsed, printed and copied.
    const auto ok = nlohmann::json::parse(nested(64));
    EXPECT_EQ(nlohmann::json(ok).dump(), nested(64));
}

TEST(JsonBounds, SizeIsBounded) {
    std::string big = "\"" + std::string(mf::kMaxJsonBytes - 2, 'x') + "\"";
    EXPECT_TRUE(mf::check_json_bounds(big).has_value());
    big.insert(1, "x");
    const auto r = mf::check_json_bounds(big);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "the value is larger than 64 MiB");
}

}  // namespace
