#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json_write.hpp"
#include "base/utf8.hpp"

namespace {

struct Case {
    const char* what;
    std::string bytes;
    bool well_formed;
};

// Each ill-formed case also sits after a long ASCII run, so the word-at-a-time
// path hands over to the sequence decoder at every offset within a word.
TEST(WellFormedUtf8, AgreesWithTheLossyDecoder) {
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "{\"version\": 1}", true},
        {"a NUL byte", std::string("a\0b", 3), true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7", true},
        {"a lone continuation byte", "\x80", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short at the end", "\xE2\x82", false},
        {"a Latin-1 byte", "caf\xE9", false},
        {"0xFF", "\xFF", false},
    };
    for (const Case& c : cases) {
        for (std::size_t lead = 0; lead <= 17; ++lead) {
            const std::string text = std::string(lead, 'a') + c.bytes + std::string(lead % 9, 'z');
            EXPECT_EQ(mf::is_well_formed_utf8(text), c.well_formed) << c.what << " after " << lead << " bytes";
            EXPECT_EQ(mf::is_well_formed_utf8(text), mf::utf8_lossy(text) == text) << c.what;
        }
    }
}

}  // namespace
