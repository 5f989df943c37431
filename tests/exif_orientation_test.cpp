/*
 * Checks how the EXIF Orientation value is read from JPEG bytes and files: in-memory cases go
 * through exif_orientation_in, file cases through read_exif_orientation, and read_ifd0_offset is
 * tested on its own. Small helpers build a JPEG from a list of segment payloads, so each case
 * changes one thing: the marker walk, the TIFF block, one damaged field, or where the EXIF segment
 * sits against the read window. The cases expect 1 for each damaged, cut-short or non-JPEG input,
 * and expect a value found in the tag to come back unchanged, even 0 or 9. Where exiftool is
 * installed, its reading of the same files must match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "photos/exif_orientation.hpp"
#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"

// Fixture specs name only the fields a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mf {
namespace {

using test::Bytes;
using test::ExifSpec;
using test::JpegSpec;

// SOI, then each segment {marker, payload} with its length field, then a
// scan header and EOI.
Bytes jpeg_head(const std::vector<std::pair<std::uint8_t, Bytes>>& segments) {
    // The two bytes are the start-of-image marker. Segments are appended in the order given, so a
    // case decides which segment the walk meets first.
    Bytes b = {0xFF, 0xD8};
    for (const auto& [marker, payload] : segments) {
        // A JPEG length counts its own two bytes but not the marker: a 14-byte payload gives 16,
        // written as 0x00 0x10. The casts keep only the low 16 bits, so only payloads up to 65533
        // bytes fit.
        const std::size_t len = payload.size() + 2;
        b.insert(b.end(), {0xFF, marker, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)});
        b.insert(b.end(), payload.begin(), payload.end());
    }
    // A start-of-scan marker with length 2 and no body, then end of image. The walk is expected to
    // stop at the scan marker, so bytes after it are never read as segments.
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
    return b;
}

// The same bytes with `count` fill bytes (FF) inserted before the marker at `at`.
Bytes with_fill(Bytes b, std::size_t at, std::size_t count) {
    // With at = 2 the fill lands right after the start-of-image bytes, so the first marker's own
    // FF is preceded by count more FF bytes.
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), count, 0xFF);
    return b;
}

Bytes jfif_app0() { return {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}; }

// Views the vector as a span, so every in-memory case goes through exif_orientation_in.
std::uint16_t orientation_of(const Bytes& b) { return exif_orientation_in({b.data(), b.size()}); }

TEST(ExifOrientation, MarkerWalks) {
    const Bytes exif6 = test::exif_payload({.orientation = 6});
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint16_t want;
    };
    // Built by hand: start of image and an empty scan header, then the EXIF segment and end of
    // image taken from jpeg_head's output without its first two bytes.
    Bytes exif_after_scan = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02};
    {
        const Bytes tail = jpeg_head({{0xE1, exif6}});
        exif_after_scan.insert(exif_after_scan.end(), tail.begin() + 2, tail.end());
    }
    Bytes short_length = jpeg_head({{0xE1, exif6}});
    // Bytes 4 and 5 are the first segment's length field, just after FF D8 FF E1. A length of 7
    // leaves 5 payload bytes, fewer than the 6-byte identifier.
    short_length[4] = 0x00;
    short_length[5] = 0x07;  // length 7: the TIFF block would end before it starts
    // Each row gives its expected result. The fill-byte rows expect a run of FF before a marker to
    // be skipped, and the cut-short rows expect 1 rather than a read past the data.
    const Case cases[] = {
        {"JFIF only", jpeg_head({{0xE0, jfif_app0()}}), 1},
        {"EXIF first", jpeg_head({{0xE1, exif6}}), 6},
        {"APP0 and XMP before EXIF", jpeg_head({{0xE0, jfif_app0()}, {0xE1, test::xmp_payload()}, {0xE1, exif6}}), 6},
        {"only the first EXIF block counts", jpeg_head({{0xE1, test::exif_payload({.orientation = 1})}, {0xE1, exif6}}),
         1},
        {"first EXIF without the tag",
         jpeg_head({{0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}}, {0xE1, exif6}}), 1},
        {"EXIF after the start of scan", exif_after_scan, 1},
        {"fill bytes before the EXIF marker", with_fill(jpeg_head({{0xE1, exif6}}), 2, 3), 6},
        {"fill bytes before APP0, then EXIF", with_fill(jpeg_head({{0xE0, jfif_app0()}, {0xE1, exif6}}), 2, 1), 6},
        {"fill bytes up to the end of data", Bytes{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
        {"fill bytes, then a length cut short", Bytes{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xE1, 0x00}, 1},
        {"no marker byte", Bytes{0xFF, 0xD8, 0x00, 0xE1, 0x00, 0x10, 0x00, 0x00}, 1},
        {"not a JPEG", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 1},
        {"fewer than 6 bytes", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00}, 1},
        {"segment length under 8", short_length, 1},
        {"segment runs past the data", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 0x00, 0x00}, 1},
        {"Exif identifier cut by the end of data", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x', 'i'}, 1},
    };
    // The row name goes into the failure message, so a failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(orientation_of(c.bytes), c.want) << c.name;
}

// Each spec changes one field of the generated payload. The magic and out-of-range rows show that
// neither the TIFF magic number nor the value's range is checked.
TEST(ExifOrientation, TiffBlockReading) {
    struct Case {
        const char* name;
        ExifSpec spec;
        std::uint16_t want;
    };
    const Case cases[] = {
        {"II", {.orientation = 6}, 6},
        {"MM", {.orientation = 6, .big_endian = true}, 6},
        {"II value 3 after other tags", {.orientation = 3, .entries_before = 3}, 3},
        {"MM value 8 after other tags", {.orientation = 8, .big_endian = true, .entries_before = 2}, 8},
        {"magic not 42 still read", {.orientation = 5, .magic = 43}, 5},
        // LONG: the whole 32-bit value field, in either byte order.
        {"LONG big-endian", {.orientation = 6, .big_endian = true, .as_long = true}, 6},
        {"LONG big-endian value 3", {.orientation = 3, .big_endian = true, .as_long = true}, 3},
        {"LONG little-endian", {.orientation = 6, .as_long = true}, 6},
        {"value 0 returned as read", {.orientation = 0}, 0},
        {"value 9 returned as read", {.orientation = 9}, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orientation_of(jpeg_head({{0xE1, test::exif_payload(c.spec)}})), c.want) << c.name;
    }
}

TEST(ExifOrientation, DamagedTiffBlocksGiveOne) {
    // Offsets below count from the payload start: bytes 0 to 5 are the identifier, 6 is the first
    // byte of the TIFF header, and 6+4 to 6+7 hold the IFD0 offset, little-endian for this spec.
    const Bytes good = test::exif_payload({.orientation = 6});  // "Exif\0\0" + TIFF
    // Each edit works on its own copy of the good payload, which is then read through a fresh
    // JPEG.
    auto with = [&](auto edit) {
        Bytes p = good;
        edit(p);
        return orientation_of(jpeg_head({{0xE1, p}}));
    };
    EXPECT_EQ(with([](Bytes& p) { p[6] = 'X'; }), 1) << "bad byte order mark";
    EXPECT_EQ(with([](Bytes& p) { p.resize(6 + 7); }), 1) << "TIFF block under 8 bytes";
    EXPECT_EQ(with([](Bytes& p) { p.resize(6 + 1); }), 1) << "TIFF block under 2 bytes";
    // Only the offset's low byte changes, to 0xF0, which points past the end of this short block.
    EXPECT_EQ(with([](Bytes& p) { p[6 + 4] = 0xF0; }), 1) << "IFD0 offset outside the block";
    EXPECT_EQ(with([](Bytes& p) {
                  // An offset of 0xFFFFFFFF, where adding the entry-count size wraps a 32-bit sum.
                  // The row expects 1 rather than a read at the wrapped position.
                  p[6 + 4] = 0xFF;
                  p[6 + 5] = 0xFF;
                  p[6 + 6] = 0xFF;
                  p[6 + 7] = 0xFF;
              }),
              1)
        << "IFD0 offset near 4 GiB";
    // The 8 header bytes and the 2-byte count put IFD0's first entry at offset 10. The first 8 of
    // its 12 bytes hold tag, type and count, so keeping 9 bytes stops one byte into the value.
    EXPECT_EQ(with([](Bytes& p) { p.resize(6 + 10 + 9); }), 1) << "Orientation entry cut short";
    // Tag renamed: the walk goes on through a count that runs past the block.
    EXPECT_EQ(with([](Bytes& p) {
                  // In little-endian order this makes the count 40, which needs 480 entry bytes.
                  // It also turns tag 0x0112 into 0x0113, so the first entry does not end the
                  // walk.
                  p[6 + 8] = 40;
                  p[6 + 10] = 0x13;
              }),
              1)
        << "entry count beyond the block";
    // The value's two bytes are the last ones inside the block: still read.
    EXPECT_EQ(with([](Bytes& p) { p.resize(6 + 10 + 10); }), 6) << "block ends right after the value";
}

// Bytes 4 to 7 are the offset, read in the order passed in: the same bytes give 0x40302010
// little-endian and 0x10203040 big-endian. Seven bytes are one short, so there is no value.
TEST(ReadIfd0Offset, ByteOrderAndShortBlock) {
    const std::uint8_t ii[] = {'I', 'I', 42, 0, 0x10, 0x20, 0x30, 0x40};
    const std::uint8_t mm[] = {'M', 'M', 0, 42, 0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(read_ifd0_offset(ii, ByteOrder::Little), 0x40302010u);
    EXPECT_EQ(read_ifd0_offset(mm, ByteOrder::Big), 0x10203040u);
    EXPECT_EQ(read_ifd0_offset(std::span(ii).first(7), ByteOrder::Little), std::nullopt);
}

// Each test gets its own scratch folder for the files it writes.
class ExifOrientationFile : public ::testing::Test {
protected:
    test::ScratchFolder dir;
};

TEST_F(ExifOrientationFile, RealJpegFiles) {
    const std::string a = dir.file("a.jpg");
    test::write_jpeg(a, {.segments = {{0xE1, test::xmp_payload()}, {0xE1, test::exif_payload({.orientation = 8})}}});
    EXPECT_EQ(read_exif_orientation(a), 8);

    const std::string plain = dir.file("plain.jpg");
    test::write_jpeg(plain, {});
    EXPECT_EQ(read_exif_orientation(plain), 1);
}

// The E2 segment fills bytes 2 to 65005, so the EXIF marker starts at 65006, well inside the
// window. The 200000 zero bytes before the end marker only push the file size past the window.
TEST_F(ExifOrientationFile, LargeExifBlockStillReadWithinTheWindow) {
    // A big embedded preview: the segment runs past the 128 KiB read, but IFD0
    // and its Orientation entry lie at its start.
    Bytes exif = test::exif_payload({.orientation = 6, .big_endian = true, .padding_after = 60'000});
    const std::string path = dir.file("preview.jpg");
    Bytes file = jpeg_head({{0xE2, Bytes(65'000, 0x11)}, {0xE1, exif}});
    file.insert(file.end() - 2, 200'000, 0x00);
    test::write_file(path, file);
    ASSERT_GT(file.size(), kExifReadWindow);
    EXPECT_EQ(read_exif_orientation(path), 6);
}

// In far.jpg the three E2 segments take 65004, 65004 and 1104 bytes after the 2-byte start, so the
// EXIF marker sits at 131114, past 131072 (128 KiB). In near.jpg two 60004-byte segments put it at
// 120010.
TEST_F(ExifOrientationFile, ExifBeyondTheReadWindowIsNotSeen) {
    const std::string path = dir.file("far.jpg");
    test::write_file(path, jpeg_head({{0xE2, Bytes(65'000, 1)},
                                      {0xE2, Bytes(65'000, 2)},
                                      {0xE2, Bytes(1'100, 3)},
                                      {0xE1, test::exif_payload({.orientation = 6})}}));
    EXPECT_EQ(read_exif_orientation(path), 1);

    // The same block a little earlier, inside the window, is found.
    const std::string near = dir.file("near.jpg");
    test::write_file(near, jpeg_head({{0xE2, Bytes(60'000, 1)},
                                      {0xE2, Bytes(60'000, 2)},
                                      {0xE1, test::exif_payload({.orientation = 6})}}));
    EXPECT_EQ(read_exif_orientation(near), 6);
}

// Other readers see fill bytes before a marker and a LONG value in either
// byte order; so must we.
TEST_F(ExifOrientationFile, AgreesWithExiftool) {
    // The test is skipped, not failed, when the tool is not installed.
    if (!test::tool_available("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    struct Case {
        const char* name;
        ExifSpec exif;
        std::size_t fill;  // fill bytes before the EXIF marker
    };
    const Case cases[] = {
        {"short-ii.jpg", {.orientation = 6}, 0},
        {"short-mm-fill.jpg", {.orientation = 8, .big_endian = true, .entries_before = 2}, 5},
        {"long-mm.jpg", {.orientation = 6, .big_endian = true, .as_long = true}, 0},
        {"long-mm-fill.jpg", {.orientation = 3, .big_endian = true, .as_long = true}, 1},
        {"long-ii-fill.jpg", {.orientation = 5, .as_long = true}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = test::jpeg_bytes({.segments = {{0xE1, test::exif_payload(c.exif)}}});
        const Bytes exif_id = {0xFF, 0xE1};
        // The first FF E1 pair marks where the fill goes, so the fill lands right before the EXIF
        // marker.
        const auto at = std::search(file.begin(), file.end(), exif_id.begin(), exif_id.end());
        ASSERT_NE(at, file.end());
        file.insert(at, c.fill, 0xFF);
        const std::string path = dir.file(c.name);
        test::write_file(path, file);
        // -n asks for the number rather than its text, and -s3 for the bare value, so the output
        // is the digits and a newline.
        const auto run = test::run_tool({"exiftool", "-n", "-s3", "-Orientation", path});
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.out, std::to_string(c.exif.orientation) + "\n") << "exiftool";
        // Our reader must give the same number for the same file.
        EXPECT_EQ(read_exif_orientation(path), c.exif.orientation);
    }
}

TEST_F(ExifOrientationFile, NonJpegEmptyMissingAndFolderGiveOne) {
    const std::string png = dir.file("p.png");
    test::write_png(png, {});
    const std::string empty = dir.file("empty.jpg");
    test::write_file(empty, {});
    EXPECT_EQ(read_exif_orientation(png), 1);
    EXPECT_EQ(read_exif_orientation(empty), 1);
    EXPECT_EQ(read_exif_orientation(dir.file("missing.jpg")), 1);
    EXPECT_EQ(read_exif_orientation(dir.path()), 1);
    // The explicit length 10 keeps the NUL byte inside the string, so the path cannot be handed to
    // the system as one C string. The call is still expected to give 1.
    EXPECT_EQ(read_exif_orientation(std::string("/tmp\0/x.jpg", 10)), 1);
}

}  // namespace
}  // namespace mf
