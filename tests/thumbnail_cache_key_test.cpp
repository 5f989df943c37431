/*
 * Checks each piece of the thumbnail cache key: the SipHash-1-3 function against fixed outputs,
 * how a path is cut into component bytes plus a tally, the exact message that gets hashed, and the
 * file name made from the 64-bit key. Together the tests pin that one photo, spelled with extra
 * "//" or "/./", keeps one name. They also pin that any change to its path components, size or
 * modification time gives another name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "photos/cache_key.hpp"
#include "photos/siphash.hpp"

namespace mf {
namespace {

// Writes two lowercase digits per byte, high nibble first, so byte 0x1f becomes "1f" and the
// expected messages below can be compared as text.
std::string hex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

TEST(SipHash13, PublishedVectorsWithSequentialKey) {
    // Reference outputs of SipHash-1-3 for key 00..0f and messages 00..(n-1).
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    std::vector<std::uint8_t> msg;
    // The empty message is hashed too; it must give a fixed value, not fail.
    EXPECT_EQ(siphash13(k0, k1, msg), 0xabac0158050fc4dcULL);
    msg.push_back(0);
    EXPECT_EQ(siphash13(k0, k1, msg), 0xc9f49bf37d57ca93ULL);
}

TEST(ThumbnailKeyPath, ComponentsAndTally) {
    struct Case {
        const char* path;
        const char* bytes;
        std::uint64_t tally;
    };
    // Components are joined with no separator between them. Empty components from "//", whole "."
    // components and a trailing "/" are dropped, so the three spellings of /shoot/a.jpg give the
    // same bytes and the same tally.
    const Case cases[] = {
        {"/a/b.jpg", "ab.jpg", 0x5000000000000001ULL},
        {"/shoot/a.jpg", "shoota.jpg", 0x9000000000000001ULL},
        {"/shoot//./a.jpg", "shoota.jpg", 0x9000000000000001ULL},
        {"/shoot/a.jpg/", "shoota.jpg", 0x9000000000000001ULL},
        {"/shoot/./", "shoot", 0x4000000000000001ULL},
    };
    for (const auto& c : cases) {
        const PathKeyPart part = path_key_part(c.path);
        EXPECT_EQ(part.bytes, c.bytes) << c.path;
        EXPECT_EQ(part.tally, c.tally) << c.path;
    }
    // a/bc and ab/c hash the same bytes but differ by the tally.
    EXPECT_EQ(path_key_part("a/bc").bytes, path_key_part("ab/c").bytes);
    // Because the bytes alone lose the component boundaries, the tally is what keeps these two
    // paths from sharing a key.
    EXPECT_NE(path_key_part("a/bc").tally, path_key_part("ab/c").tally);
    // ".." is a component like any other, and so is a leading "." of a relative path.
    EXPECT_EQ(path_key_part("/x/../shoot/a.jpg").bytes, "x..shoota.jpg");
    // Only the leading "./" of a relative path keeps its dot; inside an absolute path a lone "."
    // is skipped.
    EXPECT_EQ(path_key_part("./a.jpg").bytes, ".a.jpg");
    // Only a whole "." component is skipped, not a name starting with a dot.
    EXPECT_EQ(path_key_part("/s/.hidden/a").bytes, "s.hiddena");
    EXPECT_EQ(path_key_part("/s/../a").bytes, "s..a");
}

TEST(ThumbnailCacheKey, MessageBytesAndNames) {
    const FileTime t{1'700'000'000, 250'000'000};
    // Expected bytes are a fixed golden value; any change to the message layout changes every
    // cache name on disk.
    EXPECT_EQ(hex(thumbnail_key_message("/shoot/a.jpg", 1'234'567, t)),
              "73686f6f74612e6a7067"
              "0100000000000090"
              "87d6120000000000"
              "0100000000000000"
              "00f1536500000000"
              "80b2e60e");
    // With no modification time the message is 34 bytes, 12 fewer than the 46-byte timed message
    // above, whose time takes the last 12 bytes.
    EXPECT_EQ(thumbnail_key_message("/shoot/a.jpg", 1'234'567, std::nullopt).size(), 34u);

    EXPECT_EQ(thumbnail_file_name(thumbnail_cache_key("/shoot/a.jpg", 1'234'567, t)), "5450db2a356b2914.jpg");
    EXPECT_EQ(thumbnail_file_name(thumbnail_cache_key("/shoot/a.jpg", 1'234'567, std::nullopt)),
              "519cd56d1be95d39.jpg");
    // The key is built from the literal components and does not resolve "..", so these two
    // spellings of one file get different keys.
    EXPECT_EQ(thumbnail_cache_key("/shoot//./a.jpg", 1'234'567, t), thumbnail_cache_key("/shoot/a.jpg", 1'234'567, t));
    EXPECT_NE(thumbnail_cache_key("/x/../shoot/a.jpg", 1'234'567, t),
              thumbnail_cache_key("/shoot/a.jpg", 1'234'567, t));
}

TEST(ThumbnailCacheKey, EveryFieldChangesTheKey) {
    const FileTime t{1'700'000'000, 250'000'000};
    // Each line changes one field by the smallest step, one byte of size or one nanosecond, to
    // show that no field is left out of the message.
    const auto base = thumbnail_cache_key("/s/a.jpg", 10, t);
    EXPECT_NE(base, thumbnail_cache_key("/s/b.jpg", 10, t));
    EXPECT_NE(base, thumbnail_cache_key("/s/a.jpg", 11, t));
    EXPECT_NE(base, thumbnail_cache_key("/s/a.jpg", 10, FileTime{1'700'000'001, 250'000'000}));
    EXPECT_NE(base, thumbnail_cache_key("/s/a.jpg", 10, FileTime{1'700'000'000, 250'000'001}));
    EXPECT_NE(base, thumbnail_cache_key("/s/a.jpg", 10, std::nullopt));
}

TEST(ThumbnailCacheKey, TimeBeforeTheEpochIsNegativeSeconds) {
    // 0.1 s before the epoch: seconds -1, nanoseconds 900,000,000.
    const std::string msg = thumbnail_key_message("/a", 0, FileTime{-1, 900'000'000});
    // The last 12 bytes hold the time. Seconds -1 fill eight bytes with ff, and 900,000,000 is
    // 0x35A4E900, written low byte first as 00 e9 a4 35.
    EXPECT_EQ(hex(msg.substr(msg.size() - 12)),
              "ffffffffffffffff"
              "00e9a435");
}

TEST(ThumbnailFileName, SixteenLowerCaseHexDigitsZeroPadded) {
    // Zero must still give all 16 digits, so names always have the same length;
    // Thumbnail::leftovers relies on that length of 20 with ".jpg".
    EXPECT_EQ(thumbnail_file_name(0), "0000000000000000.jpg");
    EXPECT_EQ(thumbnail_file_name(0xABCULL), "0000000000000abc.jpg");
    EXPECT_EQ(thumbnail_file_name(~0ULL), "ffffffffffffffff.jpg");
}

}  // namespace
}  // namespace mf
