// Whether a photo file is whole, judged from its structure, on real files:
// JPEGs from libjpeg (baseline, progressive, with EXIF previews and
// multi-picture trailers), PNGs from libpng, and every cut of them.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "photos/photo_complete.hpp"
#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mf {
namespace {

using test::Bytes;
using test::bytes;
using test::operator+;

Bytes cut(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// An APP1 EXIF payload holding a small JPEG, as cameras embed their preview.
Bytes exif_with_preview(const Bytes& preview) { return test::exif_payload({.orientation = 1, .preview = preview}); }

Bytes png_file(const test::PngSpec& spec, test::ScratchFolder& dir) {
    const std::string path = dir.file("tmp.png");
    test::write_png(path, spec);
    return test::read_file(path);
}

class PhotoComplete : public ::testing::Test {
protected:
    test::ScratchFolder dir;

    std::optional<Completeness> judge(const Bytes& b, const std::string& name = "x.jpg") {
        const std::string path = dir.file(name);
        test::write_file(path, b);
        return photo_completeness(path);
    }
};

TEST_F(PhotoComplete, WholeFilesAndTheirTypeFromTheBytes) {
    const Bytes preview = test::jpeg_bytes({.width = 16, .height = 12});
    const Bytes main = test::jpeg_bytes({.width = 64, .height = 48, .segments = {{0xE1, exif_with_preview(preview)}}});
    struct Case {
        const char* name;
        Bytes bytes;
        Completeness want;
    };
    const Case cases[] = {
        {"baseline", test::jpeg_bytes({}), Completeness::complete},
        {"progressive (several scans)", test::jpeg_bytes({.progressive = true}), Completeness::complete},
        {"grey", test::jpeg_bytes({.colour = test::JpegColour::Grey}), Completeness::complete},
        {"EXIF preview before the scan", main, Completeness::complete},
        {"bytes after the main image", main + Bytes(100, 'x'), Completeness::complete},
        {"multi-picture, both images there", test::mpf_jpeg_bytes(main, {preview}), Completeness::complete},
        {"multi-picture, three images", test::mpf_jpeg_bytes(main, {preview, preview}), Completeness::complete},
        {"PNG", png_file({}, dir), Completeness::complete},
        {"PNG, interlaced", png_file({.interlaced = true}, dir), Completeness::complete},
        {"PNG with bytes after IEND", png_file({}, dir) + bytes("trailing"), Completeness::complete},
        {"neither format", bytes("GIF89a......"), Completeness::unknown},
        {"one byte of neither", bytes("x"), Completeness::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judge(c.bytes, "a.jpg"), c.want) << c.name;
        EXPECT_EQ(judge(c.bytes, "a.png"), c.want) << c.name << " (named .png)";
    }
}

// A writer that stops anywhere leaves a file that is not whole: every cut of a
// real photo short of its end, the cuts inside its EXIF preview (whose own EOI
// is no end of the file) included.
TEST_F(PhotoComplete, EveryCutIsIncomplete) {
    const Bytes preview = test::jpeg_bytes({.width = 16, .height = 12});
    const Bytes main = test::jpeg_bytes({.width = 40, .height = 30, .segments = {{0xE1, exif_with_preview(preview)}}});
    const Bytes mpf = test::mpf_jpeg_bytes(main, {preview});
    const Bytes png = png_file({.width = 40, .height = 30}, dir);
    struct Case {
        const char* name;
        Bytes whole;
    };
    const Case cases[] = {
        {"JPEG with preview", main},
        {"progressive JPEG", test::jpeg_bytes({.width = 40, .height = 30, .progressive = true})},
        {"multi-picture JPEG", mpf},
        {"PNG", png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("cut.jpg");
        test::write_file(path, c.whole);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (std::size_t n = 1; n < c.whole.size(); ++n) {
            // A shorter size over the same bytes is the file cut at n.
            ASSERT_EQ(photo_completeness(fd, n), Completeness::incomplete)
                << "cut at " << n << " of " << c.whole.size();
        }
        EXPECT_EQ(photo_completeness(fd, c.whole.size()), Completeness::complete);
        ::close(fd);
    }
}

TEST_F(PhotoComplete, MarkersInTheEntropyCodedData) {
    // SOI, a scan header, then data; FF 00 is a data byte, FF D0-D7 a restart.
    const Bytes head = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
    struct Case {
        const char* name;
        Bytes data;
        Completeness want;
    };
    const Case cases[] = {
        {"plain end", {0x12, 0x34, 0xFF, 0xD9}, Completeness::complete},
        {"stuffed FF D9 is data, not the end", {0xFF, 0x00, 0xD9, 0x12}, Completeness::incomplete},
        {"restart markers", {0x12, 0xFF, 0xD0, 0x34, 0xFF, 0xD7, 0x56, 0xFF, 0xD9}, Completeness::complete},
        {"fill bytes before the end", {0x12, 0xFF, 0xFF, 0xFF, 0xD9}, Completeness::complete},
        {"fill bytes before a restart", {0x12, 0xFF, 0xFF, 0xD0, 0x34}, Completeness::incomplete},
        {"second scan after a table",
         {0x12, 0xFF, 0xC4, 0x00, 0x03, 0x00, 0xFF, 0xDA, 0x00, 0x03, 0x00, 0x55, 0xFF, 0xD9},
         Completeness::complete},
        {"table cut short", {0x12, 0xFF, 0xC4, 0x00, 0x40, 0x00}, Completeness::incomplete},
        {"ends in FF", {0x12, 0xFF}, Completeness::incomplete},
    };
    for (const Case& c : cases) EXPECT_EQ(judge(head + c.data), c.want) << c.name;
}

TEST_F(PhotoComplete, HeadersThatReadButNeverEnd) {
    const Bytes preview = test::jpeg_bytes({.width = 16, .height = 12});
    const Bytes main = test::jpeg_bytes({});
    const Bytes mpf = test::mpf_jpeg_bytes(main, {preview});
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"fill bytes before markers are skipped, no scan yet", {0xFF, 0xD8, 0xFF, 0xFF, 0xE0, 0x00, 0x04, 0x00}},
        {"a segment where a marker belongs", {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78}},
        {"a length under 2", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD9}},
        {"the start of a JPEG", {0xFF}},
        {"the start of a PNG", {0x89, 'P', 'N'}},
        {"size set before the bytes were written", Bytes(5000, 0)},
        {"the first part written over a preset size", cut(main, 300) + Bytes(main.size(), 0)},
        {"index lists an image beyond the end", test::mpf_jpeg_bytes(main, {preview}, 1)},
        {"index points into a preset, unwritten tail",
         cut(mpf, mpf.size() - preview.size()) + Bytes(preview.size(), 0)},
        {"PNG chunk type that is not letters", bytes(std::string("\x89PNG\r\n\x1a\n\0\0\0\0\0\0\0\0\0\0\0\0", 20))},
        {"PNG without IEND", cut(png_file({}, dir), png_file({}, dir).size() - 12)},
    };
    for (const Case& c : cases) EXPECT_EQ(judge(c.bytes), Completeness::incomplete) << c.name;
}

// A file whose size was set before its bytes came, written from both ends:
// zero bytes in a row in its scan data are bytes not written yet, wherever
// the run stands (probes are 32 KiB apart, the read window 256 KiB); a
// shorter run, or zeros outside the scan data, are part of the photo.
TEST_F(PhotoComplete, ZeroRunsInTheScanDataAreNotWrittenYet) {
    constexpr std::size_t k64 = 64 * 1024;
    // SOI and a scan header (12 bytes), data, EOI.
    const Bytes head = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
    const Bytes eoi = {0xFF, 0xD9};
    // `size` bytes of data with zero runs {file offset, length}.
    auto scan = [&](std::size_t size, const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
        Bytes data(size, 0x5A);
        for (const auto& [at, n] : runs)
            std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(at - head.size()), n, 0);
        return head + data + eoi;
    };
    const Bytes real = test::jpeg_bytes({.width = 16, .height = 16});
    struct Case {
        const char* name;
        Bytes bytes;
        Completeness want;
    };
    const Case cases[] = {
        {"64 KiB of zeros", scan(300'000, {{1000, k64}}), Completeness::incomplete},
        {"one byte less", scan(300'000, {{1000, k64 - 1}}), Completeness::complete},
        {"runs of one byte less, one byte apart", scan(300'000, {{1000, k64 - 1}, {1000 + k64, k64 - 1}}),
         Completeness::complete},
        {"starting at a probe", scan(300'000, {{32768, k64}}), Completeness::incomplete},
        {"ending one byte before a probe", scan(300'000, {{32767, k64}}), Completeness::incomplete},
        {"one byte past a probe", scan(300'000, {{32769, k64}}), Completeness::incomplete},
        {"right after the scan header", scan(300'000, {{12, k64}}), Completeness::incomplete},
        {"up to the end marker", scan(300'000, {{12 + 300'000 - k64, k64}}), Completeness::incomplete},
        {"across the read window's end", scan(600'000, {{256 * 1024 - 1000, k64}}), Completeness::incomplete},
        {"in a later window", scan(900'000, {{700'000, k64 + 5}}), Completeness::incomplete},
        {"zeros after the end marker", real + Bytes(3 * k64, 0), Completeness::complete},
        {"in the second scan", head + Bytes(100, 0x5A) + Bytes{0xFF, 0xDA, 0x00, 0x03, 0x00} + Bytes(k64, 0) + eoi,
         Completeness::incomplete},
    };
    for (const Case& c : cases) EXPECT_EQ(judge(c.bytes), c.want) << c.name;
}

TEST_F(PhotoComplete, WhatCannotBeReadIsUnknown) {
    EXPECT_EQ(photo_completeness(dir.file("missing.jpg")), Completeness::unknown);
    ASSERT_EQ(::mkdir(dir.file("folder.jpg").c_str(), 0755), 0);
    EXPECT_EQ(photo_completeness(dir.file("folder.jpg")), Completeness::unknown);
    ASSERT_EQ(::mkfifo(dir.file("fifo.jpg").c_str(), 0644), 0);
    EXPECT_EQ(photo_completeness(dir.file("fifo.jpg")), Completeness::unknown) << "never blocks on a FIFO";
}

}  // namespace
}  // namespace mf
