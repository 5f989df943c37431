/*
 * Checks mf::JsonCursor, a reader that walks JSON text in place, against nlohmann's tree parser.
 * The first three tests share the kTexts corpus and require the same accept or reject answer, the
 * same decoded strings, and the same number kinds and values. The later tests each build cursors
 * over texts of their own. They cover walking members and elements in order, skipping with and
 * without a depth bound, the quick skip over text already checked, and readers that refuse a value
 * of the wrong kind and leave the cursor failed.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_cursor.hpp"

namespace {

using mf::JsonCursor;
using json = nlohmann::json;
using Kind = JsonCursor::Number::Kind;

// A text passes only when exactly one whole value is skipped and the cursor then stands at its
// end, so "{} {}" and "{}x" fail here even though each starts with a valid value.
bool cursor_accepts(std::string_view text) {
    JsonCursor cur(text);
    return cur.skip_value() && cur.at_end();
}

// Texts where a reader of its own is most likely to part from the tree parser.
const std::vector<std::string> kTexts = {
    // white space and structure
    "{}",
    " [ ] ",
    "\t\r\n{\"a\" : [1 , 2] }\n",
    "{\"a\":1,}",
    "[1,]",
    "[,1]",
    "{,}",
    "{\"a\"}",
    "{\"a\":}",
    "{\"a\" 1}",
    "{1:2}",
    "[1 2]",
    "[[[]]]",
    "[[[]]",
    "[]]",
    "",
    " ",
    "{} {}",
    "{}x",
    "\f{}",
    "\v[]",
    "{}\x00",
    std::string("{}\0", 3),
    std::string("[\"a\0b\"]", 7),
    // literals
    "true",
    "false",
    "null",
    "tru",
    "nul",
    "True",
    "nulll",
    "[true,false,null]",
    "[truefalse]",
    // numbers
    "0",
    "-0",
    "01",
    "-01",
    "1.",
    ".5",
    "1.5",
    "-1.5e3",
    "1e",
    "1e+",
    "1E-2",
    "1e400",
    "-1e400",
    "1e-400",
    "18446744073709551615",
    "18446744073709551616",
    "-9223372036854775808",
    "-9223372036854775809",
    "+1",
    "- 1",
    "0x10",
    "1.0e+0",
    "[-]",
    "2.2250738585072011e-308",
    "4.9e-324",
    "1.7976931348623157e308",
    "1.8e308",
    // strings, escapes and surrogates
    "\"\"",
    "\"a\\\"b\\\\c\\/d\"",
    "\"\\b\\f\\n\\r\\t\"",
    "\"\\u0041\\u00e9\\u20AC\"",
    "\"\\u0000\"",
    "\"\\ud83d\\ude00\"",
    "\"\\uD83D\\uDE00\"",
    "\"\\ud83d\"",
    "\"\\ud83dx\"",
    "\"\\ude00\"",
    "\"\\ud83d\\u0041\"",
    "\"\\ud83d\\ud83d\"",
    "\"\\u12\"",
    "\"\\u12G4\"",
    "\"\\x\"",
    "\"\\'\"",
    "\"a",
    "\"\t\"",
    "\"\x1f\"",
    "\"\x7f\"",
    "\"\\",
    "\"\\u",
    "\"\\ud83d\\",
    "\"\\ud83d\\u",
    // UTF-8
    "\"\xC3\xA9\"",
    "\"\xE2\x82\xAC\"",
    "\"\xF0\x9F\x98\x80\"",
    "\"\xC3\"",
    "\"\xC0\xAF\"",
    "\"\xE0\x80\xAF\"",
    "\"\xED\xA0\x80\"",
    "\"\xF4\x90\x80\x80\"",
    "\"\xFF\"",
    "\"\x80\"",
    "\"\xF0\x9F\x98\"",
    "\xC3\xA9",
    // keys
    "{\"a\":1,\"a\":2}",
    "{\"\\u0061\":1}",
    "{\"a\":{\"b\":[{\"c\":null}]}}",
};

// The failure message dumps the text with the replace handler, so texts holding NUL bytes or
// ill-formed UTF-8 still print as readable JSON.
TEST(JsonCursor, AcceptsExactlyWhatTheTreeParserAccepts) {
    for (const auto& text : kTexts) {
        EXPECT_EQ(cursor_accepts(text), json::accept(text))
            << json(text).dump(-1, ' ', true, json::error_handler_t::replace);
    }
}

// Only accepted texts that start with a quote are read. out starts non-empty, so a match proves
// that read_string replaces the target rather than appending to it.
TEST(JsonCursor, StringsDecodeAsTheTreeParserDecodesThem) {
    for (const auto& text : kTexts) {
        if (text.empty() || text[0] != '"' || !json::accept(text)) continue;
        JsonCursor cur(text);
        std::string out = "left over";
        ASSERT_TRUE(cur.read_string(out)) << text;
        EXPECT_EQ(out, json::parse(text).get<std::string>()) << text;
    }
}

// Unsigned is tested first because nlohmann's is_number_integer is also true for unsigned values.
// Texts such as "18446744073709551616" or "-9223372036854775809" leave the integer range, so the
// tree parser holds them as floats, and the cursor must do the same. The signbit check is needed
// because EXPECT_EQ treats -0.0 and 0.0 as equal.
TEST(JsonCursor, NumbersComeInTheTreeParsersKindsAndValues) {
    for (const auto& text : kTexts) {
        if (text.empty() || !json::accept(text)) continue;
        const json tree = json::parse(text);
        if (!tree.is_number()) continue;
        SCOPED_TRACE(text);
        JsonCursor cur(text);
        JsonCursor::Number n;
        ASSERT_TRUE(cur.read_number(n));
        if (tree.is_number_unsigned()) {
            ASSERT_EQ(n.kind, Kind::unsigned_int);
            EXPECT_EQ(n.unsigned_int, tree.get<std::uint64_t>());
        } else if (tree.is_number_integer()) {
            ASSERT_EQ(n.kind, Kind::signed_int);
            EXPECT_EQ(n.signed_int, tree.get<std::int64_t>());
        } else {
            ASSERT_EQ(n.kind, Kind::floating);
            EXPECT_EQ(n.floating, tree.get<double>());
            EXPECT_EQ(std::signbit(n.floating), std::signbit(tree.get<double>()));
        }
    }
}

// A conversion that honours LC_NUMERIC would stop at the '.' of "1.25" under a comma locale. The
// locale name is copied because setlocale's returned string may be overwritten by the next call.
// The locale is restored before the asserts, so a failure cannot leave later tests running under
// the comma locale.
TEST(JsonCursor, NumbersIgnoreTheProcessDecimalComma) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    JsonCursor cur("1.25");
    JsonCursor::Number n;
    const bool read = cur.read_number(n);
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(read);
    EXPECT_EQ(n.floating, 1.25);
}

// After consume('{'), first_member and next_member report through `more` whether a member follows
// and put its key in `key`. The member's value must be read or skipped before the next call. For
// "a", the array is walked element by element, and the other values are skipped. at_end at the
// close shows that the last next_member also consumed the closing brace.
TEST(JsonCursor, WalksObjectsAndArraysMemberByMember) {
    JsonCursor cur(R"( { "a" : [ "x" , "y" ] , "b" : { } , "c" : true } )");
    ASSERT_TRUE(cur.consume('{'));
    std::string key;
    bool more = false;
    std::vector<std::string> keys;
    ASSERT_TRUE(cur.first_member(more, key));
    while (more) {
        keys.push_back(key);
        if (key == "a") {
            ASSERT_TRUE(cur.consume('['));
            bool element = false;
            std::vector<std::string> got;
            cur.first_element(element);
            while (element) {
                ASSERT_TRUE(cur.read_string(got.emplace_back()));
                ASSERT_TRUE(cur.next_element(element));
            }
            EXPECT_EQ(got, (std::vector<std::string>{"x", "y"}));
        } else {
            ASSERT_TRUE(cur.skip_value());
        }
        ASSERT_TRUE(cur.next_member(more, key));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(cur.at_end());
    EXPECT_FALSE(cur.failed());
}

TEST(JsonCursor, DeepNestingIsPassedOverWithoutRecursion) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_TRUE(cursor_accepts(deep));
    // Dropping the first '[' leaves one ']' unmatched, which the cursor must reject even at this
    // depth.
    EXPECT_FALSE(cursor_accepts(deep.substr(1)));
}

// max_depth counts container levels: a scalar or a string holding brackets needs 0, and "[]" needs
// 1. {"a":[{}]} needs 3, and [[1],[[2]]] reaches 3, so depth 2 refuses them.
TEST(JsonCursor, SkipsAValueOnlyWithinTheDepthAsked) {
    const struct {
        const char* text;
        std::size_t max_depth;
        bool skipped;
    } cases[] = {
        {"1", 0, true},          {"\"[[\"", 0, true},       {"[]", 0, false},           {"[]", 1, true},
        {"[[]]", 1, false},      {"[[]]", 2, true},         {"{\"a\":[{}]}", 2, false}, {"{\"a\":[{}]}", 3, true},
        {"[[],[],[]]", 2, true}, {"[[1],[[2]]]", 2, false},
    };
    for (const auto& c : cases) {
        JsonCursor cur(c.text);
        EXPECT_EQ(cur.skip_value(c.max_depth) && cur.at_end(), c.skipped) << c.text << " within " << c.max_depth;
    }
}

// In checked text the quick way lands where the checking one does, and a
// string's token is its text when it has no escape.
TEST(JsonCursor, CheckedTextIsPassedOverWhereTheCheckingSkipEnds) {
    const std::string values[] = {
        R"("plain")",
        R"("a\"b")",
        R"("a\\")",
        R"("a\\\"b\\")",
        R"("\\\\")",
        R"("\u005c")",
        R"("[{")",
        R"({"a":"}","b":["]",{"c":"\"}"}],"d":-1.5e3})",
        R"([[[]],{},"x\\",true,null])",
        "-0",
        "true",
        "null",
        "\"\xC3\xA9\"",
    };
    // Each value is wrapped as "[value , 7]", so both skips must stop right after the value,
    // before the space and comma. The checking skip's end is the reference for the quick one.
    for (const auto& value : values) {
        const std::string text = "[" + value + " , 7]";
        JsonCursor checking(text);
        JsonCursor quick(text);
        ASSERT_TRUE(checking.consume('[') && quick.consume('['));
        ASSERT_TRUE(checking.skip_value()) << value;
        ASSERT_TRUE(quick.skip_checked_value()) << value;
        EXPECT_EQ(quick.position(), checking.position()) << value;
        // Only string values go on to string_token, which gives the raw token with its quotes.
        if (value.front() != '"') continue;
        JsonCursor tokens(text);
        ASSERT_TRUE(tokens.consume('['));
        std::string_view token;
        // escaped starts true, so the comparison below also catches a call that leaves the flag
        // unset for a plain string.
        bool escaped = true;
        ASSERT_TRUE(tokens.string_token(token, escaped));
        EXPECT_EQ(token, value);
        EXPECT_EQ(escaped, value.find('\\') != std::string::npos) << value;
        if (!escaped) {
            EXPECT_EQ(token.substr(1, token.size() - 2), json::parse(value).get<std::string>());
        }
    }
}

// Each temporary cursor refuses a value of another kind. For "[1]", read_bool fails on the array,
// and failed() reports it afterwards.
TEST(JsonCursor, ReadersRefuseTheWrongKindAndStayFailed) {
    std::string s;
    bool b = false;
    JsonCursor::Number n;
    EXPECT_FALSE(JsonCursor("1").read_string(s));
    EXPECT_FALSE(JsonCursor("\"1\"").read_number(n));
    EXPECT_FALSE(JsonCursor("null").read_bool(b));
    EXPECT_FALSE(JsonCursor("false").read_null());
    JsonCursor cur("[1]");
    EXPECT_FALSE(cur.read_bool(b));
    EXPECT_TRUE(cur.failed());
}

// Long plain runs are passed eight bytes at a time: what ends or breaks a run
// is found at every position of such a word.
TEST(JsonCursor, LongStringsReadAlikeWhereverTheirSpecialBytesSit) {
    // Several specials are invalid in a string: the raw quote, control byte, 0xFF, truncated 0xC3
    // and \x escape. For these, only acceptance is compared.
    const std::string specials[] = {"\\\"", "\\\\", "\\n",  "\\u00e9", "\\ud83d\\ude00", "\xC3\xA9", "\xF0\x9F\x93\xB7",
                                    "\x7f", "\"",   "\x1f", "\xFF",    "\xC3",           "\\x"};
    for (const auto& special : specials) {
        for (std::size_t at = 0; at <= 17; ++at) {
            // The special follows `at` letters after the opening quote, and 19 letters surround it
            // in all. With at = 7, it starts at byte 8, the first byte of the second eight-byte
            // word.
            const std::string text = "\"" + std::string(at, 'a') + special + std::string(19 - at, 'b') + "\"";
            SCOPED_TRACE(text);
            ASSERT_EQ(cursor_accepts(text), json::accept(text));
            if (!json::accept(text)) continue;
            JsonCursor cur(text);
            std::string out;
            ASSERT_TRUE(cur.read_string(out));
            EXPECT_EQ(out, json::parse(text).get<std::string>());
        }
    }
}

}  // namespace
