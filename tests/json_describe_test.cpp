/*
 * Checks that mf::describe_found names a parsed value by kind and, for scalars, its text. A float
 * always shows a fraction, so 1e2 reads `100.0`, strings are quoted with escapes, and arrays and
 * objects are named only as sequence and map.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/json_describe.hpp"

namespace {

TEST(DescribeFound, NamesEachKindOfValue) {
    const struct {
        const char* json;
        const char* found;
    } cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"-1", "integer `-1`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"1.5", "floating point `1.5`"},
        {"1.0", "floating point `1.0`"},
        {"1e2", "floating point `100.0`"},
        {"-0.25", "floating point `-0.25`"},
        {"0.1", "floating point `0.1`"},
        {R"("7")", R"(string "7")"},
        {R"("a\"b\n")", R"(string "a\"b\n")"},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& c : cases) EXPECT_EQ(mf::describe_found(nlohmann::json::parse(c.json)), c.found) << c.json;
}

}  // namespace
