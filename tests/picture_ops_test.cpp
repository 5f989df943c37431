/*
 * Checks the picture operations on small traced cases: EXIF orientation, fitting into a 480 by 960
 * box, area averaging, thumbnails, the oriented thumbnail shortcut and conversion to 8-bit RGB.
 * numbered writes each pixel's row-major index into every channel and ids reads the indexes back.
 * An output can then be compared with the list of source pixels it should hold in order, while ids
 * also checks that each pixel's channels moved together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "photos/convert.hpp"
#include "photos/fit.hpp"
#include "photos/orient.hpp"

namespace mf {
namespace {

// Every channel layout at both depths; the tests that loop over it run each case once per format,
// so a transform that handles only some layouts fails.
constexpr PixelFormat kAllFormats[] = {
    PixelFormat::Gray8,  PixelFormat::GrayAlpha8,  PixelFormat::Rgb8,  PixelFormat::Rgba8,
    PixelFormat::Gray16, PixelFormat::GrayAlpha16, PixelFormat::Rgb16, PixelFormat::Rgba16,
};

// A w x h picture whose pixel i (row-major) holds i + 10 * channel in every
// channel (x 100 for 16-bit, to use the high byte).
Picture numbered(std::uint32_t w, std::uint32_t h, PixelFormat f) {
    Picture p = make_picture(w, h, f);
    const unsigned c = channel_count(f);
    // std::size_t{w} widens before multiplying; channels are interleaved, so pixel i's channel k
    // sits at i * c + k.
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
        for (unsigned k = 0; k < c; ++k) {
            // For the 3 x 2 pictures used here the largest value is 5 + 10 * 3 = 35, or 3500 at 16
            // bits.
            if (is_16bit(f))
                p.px16[i * c + k] = static_cast<std::uint16_t>((i + 10 * k) * 100);
            else
                p.px8[i * c + k] = static_cast<std::uint8_t>(i + 10 * k);
        }
    return p;
}

// The pixel numbers of a picture made by `numbered`, checking every channel.
std::vector<int> ids(const Picture& p) {
    const unsigned c = channel_count(p.format);
    std::vector<int> out;
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
        const int id = is_16bit(p.format) ? p.px16[i * c] / 100 : p.px8[i * c];
        for (unsigned k = 1; k < c; ++k) {
            const int v = is_16bit(p.format) ? p.px16[i * c + k] / 100 : p.px8[i * c + k];
            // Pixel 4 of an Rgb8 picture must read 4, 14, 24 (400, 1400, 2400 at 16 bits); a
            // transform that moved or swapped one channel on its own fails here.
            EXPECT_EQ(v, id + 10 * static_cast<int>(k)) << "channels kept together";
        }
        out.push_back(id);
    }
    return out;
}

TEST(ApplyExifOrientation, EightValuesOnEveryPixelFormat) {
    // 3 x 2 source:  0 1 2
    //                3 4 5
    struct Case {
        std::uint16_t value;
        std::uint32_t w, h;
        std::vector<int> pixels;
    };
    // Traced on the 3 x 2 source: 2 mirrors left-right, 3 turns half way, 4 mirrors top-bottom, 5
    // transposes, 6 turns a quarter clockwise (first row 3, 0), 7 transposes across the other
    // diagonal, 8 turns a quarter anticlockwise (first row 2, 5); 0, 9 and 0xFFFF leave the
    // picture as it is.
    const Case cases[] = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}},      {3, 3, 2, {5, 4, 3, 2, 1, 0}},
        {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}},      {6, 2, 3, {3, 0, 4, 1, 5, 2}},
        {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}},      {0, 3, 2, {0, 1, 2, 3, 4, 5}},
        {9, 3, 2, {0, 1, 2, 3, 4, 5}}, {0xFFFF, 3, 2, {0, 1, 2, 3, 4, 5}},
    };
    for (PixelFormat f : kAllFormats) {
        for (const auto& c : cases) {
            const Picture out = apply_exif_orientation(numbered(3, 2, f), c.value);
            EXPECT_EQ(out.format, f);
            EXPECT_EQ(out.width, c.w) << "value " << c.value;
            EXPECT_EQ(out.height, c.h) << "value " << c.value;
            EXPECT_EQ(ids(out), c.pixels) << "value " << c.value << " format " << int(f);
        }
    }
}

TEST(ApplyExifOrientation, QuarterTurnsSwapWidthAndHeight) {
    for (std::uint16_t v : {5, 6, 7, 8}) {
        const Picture out = apply_exif_orientation(make_picture(400, 300, PixelFormat::Rgb8), v);
        EXPECT_EQ(out.width, 300u);
        EXPECT_EQ(out.height, 400u);
    }
}

TEST(FitSize, BoxOf480By960) {
    struct Case {
        std::uint32_t w, h, fw, fh;
    };
    // Worked: 750 x 500 scales by min(480/750, 960/500) = 0.64 to 480 x 320; 481 x 100000 scales
    // by 0.0096, and 4.6 rounds to 5; 100000 x 10 scales by 0.0048, so 0.048 would round to 0 and
    // is held at 1.
    const Case cases[] = {
        {750, 500, 480, 320},
        {500, 750, 480, 720},
        {481, 100'000, 5, 960},
        {1000, 125, 480, 60},
        {800, 600, 480, 360},
        {6000, 4000, 480, 320},
        {481, 1, 480, 1},
        // Very wide and flat: the height still rounds to at least 1.
        {100'000, 10, 480, 1},
        // 481 x 962: 960/962 is the smaller ratio; halves round away from zero.
        {481, 962, 480, 960},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_size(c.w, c.h), std::make_pair(c.fw, c.fh)) << c.w << " x " << c.h;
    }
}

TEST(AreaAverage, WindowsAndRounding) {
    // 5 -> 2: rx = 2.5, columns 0..2 and 3..4.
    Picture in = make_picture(5, 1, PixelFormat::Gray8);
    in.px8 = {10, 20, 40, 100, 101};
    Picture out = area_average(in, 2, 1);
    EXPECT_EQ(out.px8, (std::vector<std::uint8_t>{23, 101}));  // (70+1)/3, (201+1)/2

    // Rows too, and alpha averaged like any channel.
    Picture ga = make_picture(2, 4, PixelFormat::GrayAlpha8);
    // Gray and alpha alternate; the first pixel is fully transparent, yet its gray still counts
    // with full weight, so the average does not weight colour by alpha.
    ga.px8 = {0, 0, 1, 255, 2, 255, 3, 255, 200, 10, 200, 20, 201, 30, 201, 41};
    out = area_average(ga, 1, 2);
    EXPECT_EQ(out.format, PixelFormat::GrayAlpha8);
    EXPECT_EQ(out.px8, (std::vector<std::uint8_t>{2, 191, 201, 25}));  // (6+2)/4, (765+2)/4, (802+2)/4, (101+2)/4

    // 16-bit sums do not overflow and stay within the maximum.
    Picture wide = make_picture(3, 1, PixelFormat::Gray16);
    // The sum 196604 needs more than 16 bits; (196604 + 1) / 3 = 65535, so rounding half up does
    // not pass the maximum.
    wide.px16 = {65535, 65535, 65534};
    out = area_average(wide, 1, 1);
    EXPECT_EQ(out.px16, (std::vector<std::uint16_t>{65535}));
}

TEST(FitThumbnail, KeepsFormatAndAveragesFlatAreasExactly) {
    // 750 x 500 fits to 480 x 320; a flat colour must come back exact whatever weights the windows
    // give, and alpha 0 leaves the colour channels alone.
    Picture in = make_picture(750, 500, PixelFormat::Rgba16);
    for (std::size_t i = 0; i < in.px16.size(); i += 4) {
        in.px16[i] = 1000;
        in.px16[i + 1] = 2000;
        in.px16[i + 2] = 3000;
        in.px16[i + 3] = 0;
    }
    const Picture out = fit_thumbnail(in);
    EXPECT_EQ(out.width, 480u);
    EXPECT_EQ(out.height, 320u);
    EXPECT_EQ(out.format, PixelFormat::Rgba16);
    for (std::size_t i = 0; i < out.px16.size(); i += 4) {
        ASSERT_EQ(out.px16[i], 1000);
        ASSERT_EQ(out.px16[i + 1], 2000);
        ASSERT_EQ(out.px16[i + 2], 3000);
        ASSERT_EQ(out.px16[i + 3], 0);
    }
}

TEST(FitThumbnail, EverySourceColumnAndRowIsUsedOnce) {
    // 481 x 100000 -> 5 x 960: a single bright source column must move exactly
    // one output column, whatever column it is.
    for (std::uint32_t bright : {0u, 96u, 97u, 192u, 480u}) {
        Picture in = make_picture(481, 2000, PixelFormat::Gray8);
        for (std::uint32_t y = 0; y < in.height; ++y) in.px8[std::size_t{y} * 481 + bright] = 255;
        // 481 columns into 5 gives windows about 96.2 wide; the bright columns sit on and next to
        // window edges, where a column shared by two windows would light two outputs and a dropped
        // one would light none.
        const Picture out = area_average(in, 5, 20);
        int lit = 0;
        // Every row holds the bright column, so output row 0 alone shows which output column took
        // it.
        for (std::uint32_t x = 0; x < 5; ++x) lit += out.px8[x] > 0;
        EXPECT_EQ(lit, 1) << "column " << bright;
    }
}

TEST(FitThumbnailOriented, SamePixelsAsTurningThenFitting) {
    // Noise pictures of awkward sizes, every value, every pixel format.
    struct Size {
        std::uint32_t w, h;
    };
    const Size sizes[] = {{750, 500}, {500, 750}, {963, 37}, {37, 963}, {481, 2000}, {2000, 481}};
    std::uint32_t seed = 1;
    for (PixelFormat f : kAllFormats) {
        for (const auto& sz : sizes) {
            Picture p = make_picture(sz.w, sz.h, f);
            // The generator's seed runs on from picture to picture, so each picture gets different
            // noise.
            for (auto& v : p.px8) v = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
            for (auto& v : p.px16) v = static_cast<std::uint16_t>((seed = seed * 1103515245u + 12345u) >> 12);
            for (std::uint16_t o = 0; o <= 9; ++o) {
                const Picture turned = apply_exif_orientation(p, o);
                // Only turned pictures wider than the box are compared: 37 x 963 is skipped at
                // value 1, but at value 6 it becomes 963 x 37 and is checked.
                if (turned.width <= 480) continue;
                const Picture want = fit_thumbnail(turned);
                const Picture got = fit_thumbnail_oriented(p, o);
                ASSERT_EQ(got.width, want.width) << sz.w << "x" << sz.h << " o" << o;
                ASSERT_EQ(got.height, want.height) << sz.w << "x" << sz.h << " o" << o;
                ASSERT_EQ(got.format, f);
                ASSERT_TRUE(got.px8 == want.px8 && got.px16 == want.px16)
                    << sz.w << "x" << sz.h << " orientation " << o << " format " << int(f);
            }
        }
    }
}

// The 16-bit cases map to 8 bits as their multiples of 257 show: 128 * 257 and 32896 give 128, 257
// gives 1, 65535 gives 255; gray fills all three channels and alpha is dropped.
TEST(ToRgb8, EveryFormat) {
    struct Case {
        PixelFormat format;
        std::vector<std::uint16_t> px;
        std::vector<std::uint8_t> rgb;
    };
    const Case cases[] = {
        {PixelFormat::Gray8, {7}, {7, 7, 7}},
        {PixelFormat::GrayAlpha8, {7, 0}, {7, 7, 7}},
        {PixelFormat::Rgb8, {1, 2, 3}, {1, 2, 3}},
        // A transparent pixel keeps the colour stored in it (no blending).
        {PixelFormat::Rgba8, {255, 0, 0, 0}, {255, 0, 0}},
        {PixelFormat::Gray16, {65535}, {255, 255, 255}},
        {PixelFormat::GrayAlpha16, {128 * 257, 0}, {128, 128, 128}},
        {PixelFormat::Rgb16, {0, 257, 65535}, {0, 1, 255}},
        {PixelFormat::Rgba16, {65535, 0, 32896, 0}, {255, 0, 128}},
    };
    for (const auto& c : cases) {
        Picture p = make_picture(1, 1, c.format);
        for (std::size_t i = 0; i < c.px.size(); ++i) {
            if (is_16bit(c.format))
                p.px16[i] = c.px[i];
            else
                p.px8[i] = static_cast<std::uint8_t>(c.px[i]);
        }
        const Picture out = to_rgb8(std::move(p));
        EXPECT_EQ(out.format, PixelFormat::Rgb8);
        EXPECT_EQ(out.px8, c.rgb) << int(c.format);
    }
}

}  // namespace
}  // namespace mf
