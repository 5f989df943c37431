/*
 * Tests the picture decoders on files written to a scratch folder. It covers the scaled JPEG path,
 * which picks a scale in eighths from the frame size, the full JPEG decode used for CMYK, the PNG
 * decoder for every colour type and depth, the memory budget that makes decodes wait or fail, and
 * the dispatcher that goes by file extension. Fixture pictures are four coloured quadrants, so
 * decoded pixels are checked by sampling each quadrant's centre within a tolerance. Broken and
 * oversized inputs are built byte by byte, with helpers that find and patch JPEG segments and
 * compute PNG chunk CRCs, and each must fail with a fixed error text.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <cstdlib>
#include <string>

#include <png.h>

#include "photos/decode_budget.hpp"
#include "photos/decode_image.hpp"
#include "photos/decode_jpeg.hpp"
#include "photos/decode_png.hpp"
#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"

// Fixture specs name only the fields a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mf {
namespace {

using test::Bytes;
using test::JpegColour;
using test::Rgb;

// Each test gets its own scratch folder. put writes bytes there, and with_fd hands a read-only
// descriptor to the code under test and closes it afterwards.
class PhotoDecode : public ::testing::Test {
protected:
    test::ScratchFolder dir;

    std::string put(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.file(name);
        test::write_file(path, bytes);
        return path;
    }

    template <typename Fn>
    auto with_fd(const std::string& path, Fn fn) {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. A failed open is recorded, and fn still runs with -1.
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        // The result is kept so that the descriptor is closed before it is returned.
        auto result = fn(fd);
        ::close(fd);
        return result;
    }

    std::expected<ScaledJpeg, std::string> scaled(const Bytes& bytes) {
        // Every call writes to the same name, x.jpg, replacing the previous case's bytes.
        return with_fd(put("x.jpg", bytes), [](int fd) { return decode_jpeg_scaled(fd); });
    }
};

// Pixels are stored row by row with c samples each, so (x, y) starts at (y * width + x) * c. For a
// 64-wide Rgb8 picture, (16, 36) starts at (36*64+16)*3 = 6960. y is widened first so the product
// cannot wrap in 32 bits. Only 8-bit samples are read, and a one- or two-channel picture gives its
// first sample as grey.
Rgb pixel_at(const Picture& p, std::uint32_t x, std::uint32_t y) {
    const unsigned c = channel_count(p.format);
    const std::uint8_t* s = &p.px8[(std::size_t{y} * p.width + x) * c];
    return c >= 3 ? Rgb{s[0], s[1], s[2]} : Rgb{s[0], s[0], s[0]};
}

// Within a small tolerance (lossy coding, chroma sampling).
bool near(Rgb a, Rgb b, int tol = 24) {
    // All three channels must be within tol, 24 by default; a single channel further off fails the
    // pair.
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Quadrant centres of a decoded quadrant picture are red, green, blue, white.
void expect_quadrants(const Picture& p, const char* what) {
    // Quarter points land at the centres of the quadrants. For 750 x 500, qx is 187 and qy is 125,
    // so the samples are (187,125), (561,125), (187,375) and (561,375).
    const std::uint32_t qx = p.width / 4, qy = p.height / 4;
    EXPECT_TRUE(near(pixel_at(p, qx, qy), {255, 0, 0})) << what << " top-left";
    EXPECT_TRUE(near(pixel_at(p, 3 * qx, qy), {0, 255, 0})) << what << " top-right";
    EXPECT_TRUE(near(pixel_at(p, qx, 3 * qy), {0, 0, 255})) << what << " bottom-left";
    EXPECT_TRUE(near(pixel_at(p, 3 * qx, 3 * qy), {255, 255, 255})) << what << " bottom-right";
}

// A colour that depends only on x and y, the same on every run. Pictures built from it are full of
// detail, so their scan data is large next to the headers, and cutting such a file in half lands
// inside that data.
Rgb noise(std::uint32_t x, std::uint32_t y) {
    std::uint32_t v = x * 2654435761u ^ y * 40503u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

// Offset of the first segment with that marker, or 0.
std::size_t find_marker(const Bytes& b, std::uint8_t marker) {
    // Walks the marker segments from just after SOI. Each segment is FF, a marker byte and a
    // big-endian length that counts itself but not the marker, so a length of 0x0043 moves p on by
    // 2 + 67 = 69. The walk stops at the first byte that is not FF, so it finds only markers
    // before the scan data, and 0 can safely mean not found because offset 0 is SOI.
    for (std::size_t p = 2; p + 4 <= b.size();) {
        if (b[p] != 0xFF) return 0;
        if (b[p + 1] == marker) return p;
        p += 2 + ((b[p + 2] << 8) | b[p + 3]);
    }
    return 0;
}

void set_frame_size(Bytes& b, std::uint16_t w, std::uint16_t h) {
    // Baseline frames use SOF0 (C0) and progressive ones SOF2 (C2); either one holds the frame
    // size.
    std::size_t sof = find_marker(b, 0xC0);
    if (!sof) sof = find_marker(b, 0xC2);
    ASSERT_NE(sof, 0u);
    // After the marker (2 bytes), the length (2) and the precision (1), the frame header holds the
    // height and then the width, each big-endian. 65000 is written as FD E8.
    b[sof + 5] = h >> 8;
    b[sof + 6] = h & 0xff;
    b[sof + 7] = w >> 8;
    b[sof + 8] = w & 0xff;
}

// Output sides are rounded up, and the smallest number of eighths is chosen that still leaves at
// least 480 pixels on the longer side. 3833/8 rounds up to 480, so 1/8 is enough, while 3832/8 is
// 479 and needs 2/8. The cases never go above 8/8, so small pictures keep their size.
TEST(JpegScale, SmallestEighthKeeping480OnOneSide) {
    struct Case {
        std::uint32_t w, h;
        unsigned eighths;
    };
    const Case cases[] = {
        {6000, 4000, 1}, {4000, 6000, 1}, {3833, 100, 1},  {3832, 100, 2},  {3000, 2000, 2},
        {1000, 3000, 2}, {1917, 1917, 2}, {1916, 1916, 4}, {1600, 1200, 4}, {959, 10, 4},
        {958, 958, 8},   {800, 600, 8},   {300, 200, 8},   {1, 1, 8},       {65535, 65535, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(jpeg_scale_eighths(c.w, c.h), c.eighths) << c.w << " x " << c.h;
}

TEST_F(PhotoDecode, ScaledOutputSizesAndColours) {
    struct Case {
        std::uint32_t w, h, ow, oh;
    };
    // Each side is the input times eighths/8, rounded up: 3841 x 9 takes 1/8 and gives 481 x 2.
    // Quadrants are checked only when the source is taller than 100, since a 2-pixel-high output
    // has no room for them.
    const Case cases[] = {
        {6000, 4000, 750, 500}, {3000, 2000, 750, 500}, {1600, 1200, 800, 600},
        {800, 600, 800, 600},   {1000, 3000, 250, 750}, {3841, 9, 481, 2},
    };
    for (const auto& c : cases) {
        auto out = scaled(test::jpeg_bytes({.width = c.w, .height = c.h}));
        ASSERT_TRUE(out) << out.error();
        // For a plain RGB JPEG the scaled path finishes the job; needs_full_decode is the signal
        // that it could not.
        ASSERT_FALSE(out->needs_full_decode);
        EXPECT_EQ(out->picture.format, PixelFormat::Rgb8);
        EXPECT_EQ(out->picture.width, c.ow) << c.w << " x " << c.h;
        EXPECT_EQ(out->picture.height, c.oh) << c.w << " x " << c.h;
        if (c.h > 100) expect_quadrants(out->picture, "scaled");
    }
}

// Grey output keeps one byte per pixel: 2000 x 1000 needs 2/8 and gives 500 x 250, so px8 holds
// 125000 bytes. CMYK, in either form, is not decoded on the scaled path; the result only tells the
// caller to use decode_jpeg_full.
TEST_F(PhotoDecode, GreyStaysGreyAndCmykAsksForTheFullDecode) {
    auto grey = scaled(test::jpeg_bytes({.width = 2000, .height = 1000, .colour = JpegColour::Grey}));
    ASSERT_TRUE(grey) << grey.error();
    EXPECT_EQ(grey->picture.format, PixelFormat::Gray8);
    EXPECT_EQ(grey->picture.width, 500u);
    EXPECT_EQ(grey->picture.px8.size(), 500u * 250u);

    for (auto colour : {JpegColour::CmykPlain, JpegColour::CmykAdobeInverted}) {
        auto cmyk = scaled(test::jpeg_bytes({.width = 2000, .height = 1000, .colour = colour}));
        ASSERT_TRUE(cmyk) << cmyk.error();
        EXPECT_TRUE(cmyk->needs_full_decode);
    }
}

// The full decode keeps the source size and turns both CMYK forms into the same RGB, so the
// quadrant colours must match in both cases.
TEST_F(PhotoDecode, FullDecodeTurnsCmykIntoRgbWhetherInvertedOrNot) {
    for (auto colour : {JpegColour::CmykPlain, JpegColour::CmykAdobeInverted}) {
        const std::string path = put("cmyk.jpg", test::jpeg_bytes({.width = 120, .height = 80, .colour = colour}));
        auto out = with_fd(path, [](int fd) { return decode_jpeg_full(fd); });
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(out->format, PixelFormat::Rgb8);
        EXPECT_EQ(out->width, 120u);
        EXPECT_EQ(out->height, 80u);
        expect_quadrants(*out, colour == JpegColour::CmykPlain ? "plain CMYK" : "Adobe CMYK");
    }
}

// Half of a noisy CMYK file cuts into the scan data. The full decode then fails with the
// premature-end text instead of giving a partial picture.
TEST_F(PhotoDecode, FullDecodeOfACutCmykFileFails) {
    const Bytes cmyk =
        test::jpeg_bytes({.width = 800, .height = 600, .colour = JpegColour::CmykAdobeInverted, .pixel = noise});
    const std::string path = put("cut.jpg", Bytes(cmyk.begin(), cmyk.begin() + cmyk.size() / 2));
    auto out = with_fd(path, [](int fd) { return decode_jpeg_full(fd); });
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "Premature end of JPEG file");
}

TEST_F(PhotoDecode, ProgressiveJpegDecodes) {
    auto out = scaled(test::jpeg_bytes({.width = 2000, .height = 1500, .progressive = true}));
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->picture.width, 500u);
    expect_quadrants(out->picture, "progressive");
}

// Each failure has fixed text. Data of another kind is reported by its first two bytes. Three
// different ways of never reaching a frame header share kJpegNoHeader, and a cut inside the scan
// gives kJpegUnreadable.
TEST_F(PhotoDecode, BrokenJpegsGiveTheirErrorText) {
    const Bytes good = test::jpeg_bytes({.width = 800, .height = 600, .pixel = noise});
    Bytes png_signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Bytes tables_only = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    tables_only.insert(tables_only.end(), 64, 1);
    tables_only.insert(tables_only.end(), {0xFF, 0xD9});
    Bytes twelve_bit = good;
    // The byte after the SOF0 length field is the sample precision; setting it to 12 leaves the
    // rest of the file well formed.
    twelve_bit[find_marker(twelve_bit, 0xC0) + 4] = 12;
    Bytes header_cut(good.begin(), good.begin() + 30);
    Bytes app_cut = {0xFF, 0xD8, 0xFF, 0xE2, 0xEA, 0x60};  // a 60,000-byte segment, 100 bytes there
    app_cut.insert(app_cut.end(), 100, 0x42);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    const Case cases[] = {
        {"PNG data", png_signature, "Not a JPEG file: starts with 0x89 0x50"},
        {"empty file", {}, "Empty input file"},
        {"data cut in the scan", truncated, kJpegUnreadable},
        {"tables only", tables_only, kJpegNoHeader},
        {"cut inside the header", header_cut, kJpegNoHeader},
        {"cut inside a long segment", app_cut, kJpegNoHeader},
        {"12-bit samples", twelve_bit, "Unsupported JPEG data precision 12"},
    };
    for (const auto& c : cases) {
        auto out = scaled(c.bytes);
        ASSERT_FALSE(out) << c.name;
        EXPECT_EQ(out.error(), c.error) << c.name;
    }
}

TEST_F(PhotoDecode, MissingEndMarkerAloneIsFine) {
    Bytes b = test::jpeg_bytes({.width = 800, .height = 600, .pixel = noise});
    // Dropping the last two bytes removes only the EOI marker, so all the scan data is still
    // there. 800 x 600 already needs 8/8, so the output stays 800 wide.
    b.resize(b.size() - 2);
    auto out = scaled(b);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->picture.width, 800u);
}

TEST_F(PhotoDecode, HostileDimensionsAreRefusedWithoutTheWork) {
    // A tiny file claiming 65000 x 65000: the data runs out at once.
    Bytes baseline = test::jpeg_bytes({.width = 64, .height = 48});
    // Only the frame header changes, so the scan data still holds just 64 x 48 pixels' worth.
    set_frame_size(baseline, 65000, 65000);
    auto out = scaled(baseline);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), kJpegUnreadable);

    // Progressive: the whole coefficient buffer would be needed.
    Bytes progressive = test::jpeg_bytes({.width = 64, .height = 48, .progressive = true});
    set_frame_size(progressive, 60000, 60000);
    out = scaled(progressive);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "image too large to decode: 60000 x 60000 pixels");

    // At full size the output buffer alone is over the limit.
    auto full = with_fd(put("big.jpg", baseline), [](int fd) { return decode_jpeg_full(fd); });
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "image too large to decode: 65000 x 65000 pixels");
}

TEST_F(PhotoDecode, ReadErrorGivesTheSystemText) {
    // A folder opens but cannot be read.
    auto out = with_fd(dir.path(), [](int fd) { return decode_jpeg_scaled(fd); });
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "Is a directory (os error 21)");
}

// Every form decodes at 64 x 48. Grey, grey-alpha, RGB and RGBA keep their 8 or 16 bits, while
// palettes of any depth expand to Rgb8.
TEST_F(PhotoDecode, PngEveryColourTypeAndDepth) {
    struct Case {
        const char* name;
        test::PngSpec spec;
        PixelFormat format;
    };
    const Case cases[] = {
        {"grey 8", {.colour_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 8}, PixelFormat::Gray8},
        {"grey 16", {.colour_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 16}, PixelFormat::Gray16},
        {"grey alpha 8", {.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA, .bit_depth = 8}, PixelFormat::GrayAlpha8},
        {"grey alpha 16", {.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA, .bit_depth = 16}, PixelFormat::GrayAlpha16},
        {"rgb 8", {.colour_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8}, PixelFormat::Rgb8},
        {"rgb 16", {.colour_type = PNG_COLOR_TYPE_RGB, .bit_depth = 16}, PixelFormat::Rgb16},
        {"rgba 8", {.colour_type = PNG_COLOR_TYPE_RGB_ALPHA, .bit_depth = 8}, PixelFormat::Rgba8},
        {"rgba 16", {.colour_type = PNG_COLOR_TYPE_RGB_ALPHA, .bit_depth = 16}, PixelFormat::Rgba16},
        {"palette 8", {.colour_type = PNG_COLOR_TYPE_PALETTE, .bit_depth = 8}, PixelFormat::Rgb8},
        {"palette 2", {.colour_type = PNG_COLOR_TYPE_PALETTE, .bit_depth = 2}, PixelFormat::Rgb8},
        {"interlaced rgb", {.colour_type = PNG_COLOR_TYPE_RGB, .interlaced = true}, PixelFormat::Rgb8},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("p.png");
        test::write_png(path, c.spec);
        auto out = with_fd(path, [](int fd) { return decode_png(fd); });
        ASSERT_TRUE(out) << c.name << ": " << out.error();
        EXPECT_EQ(out->format, c.format) << c.name;
        EXPECT_EQ(out->width, 64u);
        EXPECT_EQ(out->height, 48u);
        const unsigned ch = channel_count(out->format);
        // Bottom-left is blue (grey 29 for grey pictures); read the first channel.
        const std::size_t at = (std::size_t{36} * 64 + 16) * ch;
        const unsigned first = is_16bit(out->format) ? out->px16[at] : out->px8[at];
        // Grey pictures hold blue's grey value, 29, in their first channel; colour pictures hold
        // red 0 first and blue 255 third. 16-bit samples are scaled by 257, so 29 becomes 7453 and
        // 255 becomes 65535.
        const unsigned want = ch <= 2 ? 29 : 0;
        EXPECT_EQ(first, is_16bit(out->format) ? want * 257 : want) << c.name;
        if (ch >= 3) {
            const unsigned blue = is_16bit(out->format) ? out->px16[at + 2] : out->px8[at + 2];
            EXPECT_EQ(blue, is_16bit(out->format) ? 65535u : 255u) << c.name;
        }
    }
}

// The CRC-32 that PNG chunks use, computed bit by bit. The mask 0u - (c & 1) is all ones only when
// the low bit is set, so the polynomial is XORed in just then, without a branch.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// A PNG signature and an IHDR chunk with a valid CRC, then the start of an
// IDAT chunk when `idat` (the decoder has seen the whole header then).
Bytes png_header(std::uint32_t w, std::uint32_t h, bool idat = false) {
    // The 13 before IHDR is the chunk's data length. The CRC covers the type and the data, 17
    // bytes from offset 12.
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 0xff);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace all 0.
    b.insert(b.end(), {8, 2, 0, 0, 0});
    const std::uint32_t crc = crc32(b.data() + 12, 17);
    for (int s = 24; s >= 0; s -= 8) b.push_back((crc >> s) & 0xff);
    // The IDAT claims 0x1000 bytes of data but supplies only two, so the decoder reads the whole
    // header and then runs out.
    if (idat) b.insert(b.end(), {0, 0, 0x10, 0, 'I', 'D', 'A', 'T', 0x78, 0x9c});
    return b;
}

// Each case fails at a different stage: the signature, the image data, before any IDAT, the size
// limit, and the header check. 8000 x 8000 fails only for lack of data, so it is within the limit.
// 100,000 x 100,000 passes the header check and is refused by size, while a 2,000,000-pixel side
// is refused by the header check first.
TEST_F(PhotoDecode, BrokenPngsGiveTheirErrorText) {
    test::write_png(dir.file("ok.png"), {.width = 300, .height = 200});
    const Bytes ok = test::read_file(dir.file("ok.png"));
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    const Case cases[] = {
        {"JPEG data", test::jpeg_bytes({}), "Not a PNG file"},
        {"cut in the image data", Bytes(ok.begin(), ok.begin() + ok.size() - 30), "unexpected end of PNG data"},
        {"header only", png_header(100, 100), "unexpected end of PNG data"},
        {"large picture, data cut at once", png_header(8000, 8000, true), "unexpected end of PNG data"},
        {"over the size limit", png_header(100'000, 100'000, true),
         "image too large to decode: 100000 x 100000 pixels"},
        {"over the side limit", png_header(2'000'000, 10, true), "Invalid IHDR data"},
    };
    for (const auto& c : cases) {
        const std::string path = put("b.png", c.bytes);
        auto out = with_fd(path, [](int fd) { return decode_png(fd); });
        ASSERT_FALSE(out) << c.name;
        EXPECT_EQ(out.error(), c.error) << c.name;
    }
}

// A whole PNG: signature, IHDR (RGBA, 8 bits), one IDAT with `data`, IEND.
Bytes tiny_png(std::uint32_t w, std::uint32_t h, bool interlaced, const Bytes& data) {
    // Each chunk is a big-endian length, the type, the body, and a CRC over the type and the body.
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const Bytes& body) {
        for (int s = 24; s >= 0; s -= 8) b.push_back((body.size() >> s) & 0xff);
        const std::size_t start = b.size();
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), body.begin(), body.end());
        const std::uint32_t crc = crc32(b.data() + start, b.size() - start);
        for (int s = 24; s >= 0; s -= 8) b.push_back((crc >> s) & 0xff);
    };
    Bytes ihdr;
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back((v >> s) & 0xff);
    // Colour type 6 is RGBA, four bytes a pixel at depth 8; the last byte, 1, selects Adam7
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    chunk("IHDR", ihdr);
    chunk("IDAT", data);
    chunk("IEND", {});
    return b;
}

// Before, a 74-byte interlaced PNG promising 11500 x 11500 RGBA pixels had
// all 529 MB allocated before its data was read; eight thumbnails at once
// took 3.6 GB.
TEST_F(PhotoDecode, TinyPngsPromisingHugePicturesStayWithinTheBudget) {
    const Bytes deflated = {0x78, 0x9C, 0xED, 0xC1, 0x01, 0x0D, 0x00, 0x00, 0x00,
                            0xC2, 0xA0, 0xF7, 0x4F, 0x6D, 0x0E, 0x37, 0xA0};
    const Bytes hostile = tiny_png(11500, 11500, true, deflated);
    ASSERT_EQ(hostile.size(), 74u);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    // Interlaced, the decoder finds too little data for the claimed picture. Not interlaced, the
    // promised pixels alone exceed the whole budget, so the charge fails at once.
    const Case cases[] = {
        {"interlaced", hostile, "PNG data too short for a 11500 x 11500 pixel picture"},
        // Alone over the whole budget: refused at once, not left waiting.
        {"not interlaced", tiny_png(11500, 11500, false, deflated),
         "image too large to decode: it needs 505 MiB of memory, more than the 256 MiB allowed"},
    };
    for (const auto& c : cases) {
        // A fresh budget for each case means peak and in_use report that case alone. The hold
        // lives in its own block, and leaving the block must give back every byte it charged.
        DecodeBudget budget(kThumbnailDecodeBudget);
        {
            BudgetHold hold(budget);
            auto out = with_fd(put("h.png", c.bytes), [&](int fd) { return decode_png(fd, &hold); });
            ASSERT_FALSE(out) << c.name;
            EXPECT_EQ(out.error(), c.error) << c.name;
        }
        // A peak under 64 MiB shows the large pixel buffer was never charged in either case.
        EXPECT_LT(budget.peak(), std::size_t{64} << 20) << c.name;
        EXPECT_EQ(budget.in_use(), 0u) << c.name;
    }

    // A real picture is charged its pixels while they live.
    test::write_png(dir.file("ok.png"), {.width = 300, .height = 200, .interlaced = true});
    DecodeBudget budget(kThumbnailDecodeBudget);
    BudgetHold hold(budget);
    auto ok = with_fd(dir.file("ok.png"), [&](int fd) { return decode_png(fd, &hold); });
    ASSERT_TRUE(ok) << ok.error();
    // The charge is the sample count times the bytes per sample. reset() on the hold hands it back
    // even though the picture still exists.
    EXPECT_EQ(budget.in_use(), ok->sample_count() * (is_16bit(ok->format) ? 2 : 1));
    hold.reset();
    EXPECT_EQ(budget.in_use(), 0u);
}

// With a budget of 100 and 70 held by first, the second thread's 40 would make 110, so it must
// block. A charge of 101 can never fit, so it fails at once instead of joining the wait. After
// first resets, the second gets in. The peak stays 70 because 70 and 40 were never held at the
// same time.
TEST(DecodeBudget, JobsWaitTheirTurnAndNeverExceedIt) {
    DecodeBudget budget(100);
    BudgetHold first(budget);
    ASSERT_TRUE(first.charge(70).has_value());
    std::atomic<bool> second_in{false};
    std::thread second([&] {
        BudgetHold hold(budget);
        ASSERT_TRUE(hold.charge(40).has_value());
        second_in = true;
        EXPECT_LE(budget.in_use(), 100u);
    });
    // Had the second thread not blocked, 100 ms would have been plenty of time for it to set the
    // flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second_in) << "a job went over the budget instead of waiting";
    // Too large alone: an answer at once, while the others still wait.
    BudgetHold huge(budget);
    const auto refused = huge.charge(101);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().starts_with("image too large to decode: ")) << refused.error();
    first.reset();
    second.join();
    EXPECT_TRUE(second_in);
    EXPECT_EQ(budget.peak(), 70u);
    EXPECT_EQ(budget.in_use(), 0u);
}

// Only the last component counts, after trailing slashes and a final "." are dropped. A name that
// is only a dot and letters, and "..", have no extension, a trailing dot gives an empty one, and a
// dot in a folder name is ignored. A name with a 0xFF byte gives none.
TEST(PathExtension, LastComponentRules) {
    struct Case {
        const char* path;
        std::optional<std::string> ext;
    };
    const Case cases[] = {
        {"/s/photo.PNG", "PNG"},
        {"/s/photo.jpeg", "jpeg"},
        {"/s/photo", std::nullopt},
        {"/s/.png", std::nullopt},
        {"/s/.hidden.png", "png"},
        {"/s/photo.", ""},
        {"/s/photo.png/", "png"},
        {"/s/photo.png/.", "png"},
        {"/s/..", std::nullopt},
        {"/s.d/photo", std::nullopt},
        {"a.b.c", "c"},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"/s/photo.p\xffg", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(path_extension(c.path), c.ext) << c.path;
}

// Exactly three ASCII letters, in any case; longer, shorter or padded names fail, and so do names
// with multi-byte letters.
TEST(IsPngExtension, ExactlyPngAnyAsciiCase) {
    for (const char* yes : {"png", "PNG", "Png", "pNg"}) EXPECT_TRUE(is_png_extension(yes)) << yes;
    for (const char* no : {"", "pn", "pngg", "apng", "jpg", "p\xc3\xb1g", "PNG "})
        EXPECT_FALSE(is_png_extension(no)) << no;
}

// The file name picks the decoder. JPEG bytes named .tif are refused by extension, a name with no
// extension is refused too, and a CMYK .jpg comes back as Rgb8 from this one call. A missing file
// gives the system text for ENOENT, which is 2.
TEST_F(PhotoDecode, GeneralDecoderGoesByExtension) {
    const std::string cmyk =
        put("c.jpg", test::jpeg_bytes({.width = 64, .height = 48, .colour = JpegColour::CmykPlain}));
    auto jpg = decode_image_file(cmyk);
    ASSERT_TRUE(jpg) << jpg.error();
    EXPECT_EQ(jpg->format, PixelFormat::Rgb8);

    const std::string tif = put("c.tif", test::jpeg_bytes({}));
    auto t = decode_image_file(tif);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error(), "The file extension \"tif\" is not a supported image format");
    auto none = decode_image_file(put("noext", test::jpeg_bytes({})));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "The image format could not be determined from the file name");

    auto missing = decode_image_file(dir.file("missing.png"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace mf
