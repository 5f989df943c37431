// A picture's format and pixel size read from its header, on files from
// libjpeg and libpng and on hand-made headers: the main image's frame header
// behind an EXIF preview, progressive frames, fill bytes, and what stops the
// walk.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/fd.hpp"
#include "base/picture_header.hpp"
#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mf {
namespace {

using test::Bytes;
using test::bytes;
using test::operator+;

// SOI then a baseline frame header of the given size: what a camera's JPEG
// starts with once its metadata is left out.
Bytes jpeg_header(std::uint32_t width, std::uint32_t height) {
    // SOI, then an SOF0 marker whose length 0x11 counts the 17 bytes of a three-component frame
    // header. Height goes before width, each as two big-endian bytes, so values above 65535 lose
    // their high bits.
    return bytes(std::string("\xFF\xD8\xFF\xC0\x00\x11\x08", 7)) +
           Bytes{static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                 static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 3};
}

// The PNG signature, then a chunk of length 13 laid out as IHDR: width and height as 32-bit
// big-endian, bit depth 8, colour type 2 and three zero method bytes. `type` lets this first chunk
// carry another name.
Bytes png_header(std::uint32_t width, std::uint32_t height, const char* type = "IHDR") {
    auto be32 = [](std::uint32_t v) {
        return Bytes{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    };
    return bytes(std::string("\x89PNG\r\n\x1A\n", 8)) + be32(13) + bytes(type) + be32(width) + be32(height) +
           bytes(std::string("\x08\x02\x00\x00\x00", 5));
}

// An APPn segment of `payload` bytes.
Bytes app_segment(std::uint8_t code, std::size_t payload) {
    // A segment length counts its own two bytes but not the marker, so a payload of 65000 gives
    // 65002, written big-endian.
    const std::size_t length = payload + 2;
    return Bytes{0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)} +
           Bytes(payload, 'x');
}

TEST(PictureHeader, FormatAndSizeFromTheBytes) {
    test::ScratchFolder dir;
    const Bytes preview = test::jpeg_bytes({.width = 160, .height = 120});
    const Bytes with_preview = test::jpeg_bytes(
        {.width = 64, .height = 48, .segments = {{0xE1, test::exif_payload({.orientation = 1, .preview = preview})}}});
    const std::string png_path = dir.file("real.png");
    test::write_png(png_path, {.width = 33, .height = 7});
    const Bytes real_png = test::read_file(png_path);
    Bytes many_apps = bytes(std::string("\xFF\xD8", 2));
    const Bytes app2 = app_segment(0xE2, 65000);
    while (many_apps.size() < kPictureHeaderScanBytes) many_apps.insert(many_apps.end(), app2.begin(), app2.end());
    const Bytes header = jpeg_header(10, 10);
    const Bytes frame(header.begin() + 2, header.end());  // without SOI
    const Bytes beyond_scan = many_apps + frame;
    // A start-of-scan segment comes before any frame header; the expected zero size shows the walk
    // stops at the scan.
    const Bytes sos_first = bytes(std::string("\xFF\xD8\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 12)) + frame;
    Bytes filled = jpeg_header(300, 200);
    // FF bytes may pad before a marker; these sit between SOI and FF C0.
    filled.insert(filled.begin() + 2, {0xFF, 0xFF});  // fill bytes before the frame marker

    struct Case {
        const char* what;
        Bytes bytes;
        PictureFormat format;
        std::uint32_t width, height;
    } cases[] = {
        {"libjpeg baseline", test::jpeg_bytes({.width = 64, .height = 48}), PictureFormat::jpeg, 64, 48},
        {"libjpeg progressive", test::jpeg_bytes({.width = 50, .height = 70, .progressive = true}), PictureFormat::jpeg,
         50, 70},
        {"the main image, not the EXIF preview", with_preview, PictureFormat::jpeg, 64, 48},
        {"fill bytes", filled, PictureFormat::jpeg, 300, 200},
        {"largest JPEG header", jpeg_header(65535, 65500), PictureFormat::jpeg, 65535, 65500},
        {"height left to a DNL marker", jpeg_header(100, 0), PictureFormat::jpeg, 100, 0},
        {"cut before the frame header", bytes(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)), PictureFormat::jpeg, 0,
         0},
        {"scan before the frame header", sos_first, PictureFormat::jpeg, 0, 0},
        {"frame header beyond the scanned part", beyond_scan, PictureFormat::jpeg, 0, 0},
        {"not a marker where one must be", bytes(std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00zzzzzz", 14)),
         PictureFormat::jpeg, 0, 0},
        {"libpng", real_png, PictureFormat::png, 33, 7},
        {"largest PNG header", png_header(0xFFFFFFFF, 65500), PictureFormat::png, 0xFFFFFFFF, 65500},
        {"PNG without IHDR first", png_header(10, 10, "tEXt"), PictureFormat::png, 0, 0},
        {"PNG signature only", bytes(std::string("\x89PNG\r\n\x1A\n", 8)), PictureFormat::png, 0, 0},
        {"GIF", bytes("GIF89a\x01\x00\x01\x00"), PictureFormat::none, 0, 0},
        {"empty", {}, PictureFormat::none, 0, 0},
        {"two bytes of JPEG", bytes(std::string("\xFF\xD8", 2)), PictureFormat::none, 0, 0},
    };
    // A file of just FF D8 is expected as no format, while ten bytes that go on to an APP0 marker
    // are JPEG with no size.
    for (const auto& c : cases) {
        const std::string path = dir.file("x");
        test::write_file(path, c.bytes);
        Fd fd = open_fd(path, O_RDONLY | O_CLOEXEC);
        ASSERT_TRUE(fd);
        // The size passed here is the file's real length; the next test passes a larger one.
        const PictureHeader h = read_picture_header(fd.get(), c.bytes.size());
        EXPECT_EQ(h.format, c.format) << c.what;
        EXPECT_EQ(h.width, c.width) << c.what;
        EXPECT_EQ(h.height, c.height) << c.what;
        // Reading the header must leave the descriptor's offset at 0.
        EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 0) << c.what << ": the file offset moved";
    }
}

// A size given larger than the file (it shrank since): no header is made up
// from bytes that are not there.
TEST(PictureHeader, FileShorterThanItsSize) {
    test::ScratchFolder dir;
    const std::string path = dir.file("x.jpg");
    Bytes cut = jpeg_header(10, 10);
    // Eight bytes keep SOI, the SOF0 marker, its length, the precision and the high byte of the
    // height, so the format is still recognised but no size can be read.
    cut.resize(8);
    test::write_file(path, cut);
    Fd fd = open_fd(path, O_RDONLY | O_CLOEXEC);
    // 1000 bytes are claimed, though the file holds 8.
    const PictureHeader h = read_picture_header(fd.get(), 1000);
    EXPECT_EQ(h.format, PictureFormat::jpeg);
    EXPECT_EQ(h.width, 0u);
    EXPECT_EQ(h.height, 0u);
}

}  // namespace
}  // namespace mf
