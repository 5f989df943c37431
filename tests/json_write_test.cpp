#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/json_write.hpp"

namespace {

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

TEST(JsonString, EscapesExactlyWhatJsonRequires) {
    // Ill-formed input becomes U+FFFD: a truncated sequence gives one replacement, while an
    // encoded surrogate gives three, one per byte.
    const Case cases[] = {
        {"plain", "abc", "\"abc\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"letter escapes", "\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {"other controls", std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {"solidus and DEL raw", "/\x7f", "\"/\x7f\""},
        {"utf-8 kept", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7", "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7\""},
        {"ill-formed byte", "a\xFFz", "\"a\xEF\xBF\xBDz\""},
        {"truncated sequence", "\xE2\x82", "\"\xEF\xBF\xBD\""},
        {"surrogate encoded", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(mf::json_string(c.in), c.out) << c.name;
}

// Long plain runs are passed eight bytes at a time: whatever needs escaping
// or replacing is found at every position of such a word, also when several
// come together.
TEST(JsonString, FindsEscapesAtEveryPositionOfALongRun) {
    // Each pair holds the raw bytes and what json_string must write for them.
    const std::pair<std::string, std::string> specials[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\n", "\\n"},
        {std::string(1, '\0'), "\\u0000"},
        {"\x1f", "\\u001f"},
        {"\x7f", "\x7f"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},
        {"\xFF", "\xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD"},
    };
    for (const auto& [raw, written] : specials) {
        // The special follows `at` letters and 19 letters surround it in all, so it starts at
        // every offset of an eight-byte word. Writing it twice also checks two specials back to
        // back.
        for (std::size_t at = 0; at <= 17; ++at) {
            const std::string before(at, 'a');
            const std::string after(19 - at, 'b');
            SCOPED_TRACE(written + " after " + std::to_string(at));
            EXPECT_EQ(mf::json_string(before + raw + after), "\"" + before + written + after + "\"");
            EXPECT_EQ(mf::json_string(before + raw + raw + after), "\"" + before + written + written + after + "\"");
        }
    }
}

}  // namespace
