/*
 * Runs make_thumbnail end to end on JPEG and PNG fixtures written into a scratch folder, then
 * decodes what it wrote. It checks the output size, the turn from the EXIF orientation, the
 * colours, and the exact segments of the written JPEG. It also covers cache hits, clearing of
 * temporaries left by a dead process, error texts, and that failed or racing writes never leave a
 * partial file. The last tests drive the thumbnail command through a headless app for its JSON
 * answer and its folder allow-list. Expected names come from stat, so they must be taken after the
 * photo's last change.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <png.h>

#include "app/commands.hpp"
#include "base/json_write.hpp"
#include "framework/headless/headless_app.hpp"
#include "photos/cache_key.hpp"
#include "photos/decode_image.hpp"
#include "photos/make_thumbnail.hpp"
#include "support/photo_fixtures.hpp"
#include "support/scratch_folder.hpp"

// Fixture specs name only the fields a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mf {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::JpegColour;
using test::Rgb;

// The thumbnail name the job must use for a file as it is now on disk.
std::string expected_name(const std::string& photo) {
    // Size and modification time with nanoseconds are read the same way the key needs them;
    // touching the file gives another name.
    struct stat st;
    EXPECT_EQ(::stat(photo.c_str(), &st), 0);
    return thumbnail_file_name(
        thumbnail_cache_key(photo, static_cast<std::uint64_t>(st.st_size),
                            FileTime{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)}));
}

Rgb pixel(const Picture& p, std::uint32_t x, std::uint32_t y) {
    // Rows are packed three bytes per pixel with no padding, so pixel (x, y) starts at (y * width
    // + x) * 3; this holds only for Rgb8 pictures.
    const std::uint8_t* s = &p.px8[(std::size_t{y} * p.width + x) * 3];
    return {s[0], s[1], s[2]};
}

// A tolerance of 30 per channel absorbs JPEG loss and colour conversion while still telling the
// four pure fixture colours apart.
bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 30 && std::abs(a.g - b.g) <= 30 && std::abs(a.b - b.b) <= 30; }

// Colours at the centres of the four quadrants: top-left, top-right, bottom-left, bottom-right.
std::array<Rgb, 4> quadrants(const Picture& p) {
    // For a 480 x 320 thumbnail the samples are at (120, 80), (360, 80), (120, 240) and (360,
    // 240), far from the edges where the quadrants meet.
    const std::uint32_t qx = p.width / 4, qy = p.height / 4;
    return {pixel(p, qx, qy), pixel(p, 3 * qx, qy), pixel(p, qx, 3 * qy), pixel(p, 3 * qx, 3 * qy)};
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

void expect_quadrants(const Picture& p, std::array<Rgb, 4> want, const std::string& what) {
    const auto got = quadrants(p);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(got[i], want[i]))
            << what << " quadrant " << i << ": " << int(got[i].r) << "," << int(got[i].g) << "," << int(got[i].b);
}

// Returns whatever the shell command printed on standard output; if popen fails the result is
// empty.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    return out;
}

// "command -v" prints the tool's path only when it is found, so any output means present.
bool have_tool(const char* name) { return run(std::string("command -v ") + name + " 2>/dev/null").size() > 0; }

class Thumbnail : public ::testing::Test {
protected:
    test::ScratchFolder dir;
    // Initialised after dir because members are built in declaration order; the folder itself is
    // left for make_thumbnail to create.
    std::string thumbs = dir.file("cache/thumbs");

    std::string photo(const std::string& name, const test::JpegSpec& spec) {
        const std::string path = dir.file(name);
        test::write_jpeg(path, spec);
        return path;
    }

    Picture decoded_thumbnail(const std::string& path) {
        // On a decode failure the test is marked failed and an empty picture is returned, so later
        // size checks fail instead of crashing.
        auto p = decode_image_file(path);
        EXPECT_TRUE(p) << p.error();
        return p ? std::move(*p) : Picture{};
    }

    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        // The error_code overload gives an empty listing when the cache folder was never made,
        // instead of throwing.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(thumbs, ec)) {
            const std::string n = e.path().filename().string();
            // A finished thumbnail name is 16 hex digits plus ".jpg", 20 characters; anything
            // else, such as a temporary, counts as a leftover.
            if (n.size() != 20 || n.substr(16) != ".jpg") names.push_back(n);
        }
        return names;
    }
};

Bytes exif6() { return test::exif_payload({.orientation = 6}); }

TEST_F(Thumbnail, OutputSizesOrientationAndColours) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        bool exif_rotate;
        std::uint32_t tw, th;
        std::array<Rgb, 4> colours;
    };
    // Fixture quadrant colours are red, green, blue and white, read in the order top-left,
    // top-right, bottom-left, bottom-right.
    const std::array<Rgb, 4> upright{kRed, kGreen, kBlue, kWhite};
    // Turned a quarter clockwise: the left column becomes the top row.
    const std::array<Rgb, 4> turned{kBlue, kRed, kWhite, kGreen};
    // Wide photos are fitted to 480 wide. A 6000 x 4000 photo with orientation 6 is turned before
    // fitting, so it comes out 480 x 720. Small ones such as 300 x 200 keep their size and are
    // only turned.
    const Case cases[] = {
        {"a.jpg", 6000, 4000, false, 480, 320, upright}, {"b.jpg", 6000, 4000, true, 480, 720, turned},
        {"c.jpg", 4000, 6000, false, 480, 720, upright}, {"d.jpg", 1000, 3000, false, 250, 750, upright},
        {"e.jpg", 800, 600, false, 480, 360, upright},   {"f.jpg", 300, 200, false, 300, 200, upright},
        {"g.jpg", 300, 200, true, 200, 300, turned},
    };
    for (const auto& c : cases) {
        test::JpegSpec spec{.width = c.w, .height = c.h};
        // Segment 0xE1 is APP1, where the EXIF payload with orientation 6 is placed.
        if (c.exif_rotate) spec.segments = {{0xE1, exif6()}};
        const std::string path = photo(c.name, spec);
        auto out = make_thumbnail(path, thumbs);
        ASSERT_TRUE(out) << c.name << ": " << out.error();
        EXPECT_EQ(*out, thumbs + "/" + expected_name(path)) << c.name;
        const Picture t = decoded_thumbnail(*out);
        EXPECT_EQ(t.width, c.tw) << c.name;
        EXPECT_EQ(t.height, c.th) << c.name;
        expect_quadrants(t, c.colours, c.name);
    }
}

TEST_F(Thumbnail, PngSizesOnlyTheWidthTriggersTheFit) {
    struct Case {
        const char* name;
        std::uint32_t w, h, tw, th;
    };
    // A width of 480 or less keeps its size however tall the picture, as with 400 x 3000. A width
    // of 481 is fitted, and the 100,000-pixel strip ends at 5 x 960. The upper-case ".PNG"
    // extension is routed to the PNG decoder as well.
    const Case cases[] = {
        {"tall.png", 400, 3000, 400, 3000},
        {"strip.png", 481, 100'000, 5, 960},
        {"wide.PNG", 1000, 125, 480, 60},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        test::write_png(path, {.width = c.w, .height = c.h, .colour_type = PNG_COLOR_TYPE_GRAY});
        auto out = make_thumbnail(path, thumbs);
        ASSERT_TRUE(out) << c.name << ": " << out.error();
        const Picture t = decoded_thumbnail(*out);
        EXPECT_EQ(t.width, c.tw) << c.name;
        EXPECT_EQ(t.height, c.th) << c.name;
    }
}

TEST_F(Thumbnail, PngAlphaIsDroppedAndItsExifIgnored) {
    const std::string path = dir.file("clear.png");
    Bytes tiff = exif6();
    tiff.erase(tiff.begin(), tiff.begin() + 6);  // the TIFF block without "Exif\0\0"
    test::write_png(path,
                    {.width = 600, .height = 400, .colour_type = PNG_COLOR_TYPE_RGB_ALPHA, .alpha = 0, .exif = tiff});
    auto out = make_thumbnail(path, thumbs);
    ASSERT_TRUE(out) << out.error();
    const Picture t = decoded_thumbnail(*out);
    // The 600 x 400 source fits to 480 x 320 unturned, showing the orientation in the PNG's EXIF
    // is not applied. With alpha 0 the colours still come through, so the alpha channel is simply
    // dropped and not blended.
    EXPECT_EQ(t.width, 480u);
    EXPECT_EQ(t.height, 320u);
    expect_quadrants(t, {kRed, kGreen, kBlue, kWhite}, "transparent PNG keeps its colours, not turned");
}

TEST_F(Thumbnail, GreyAndCmykJpegs) {
    auto grey = make_thumbnail(photo("grey.jpg", {.width = 1600, .height = 1200, .colour = JpegColour::Grey}), thumbs);
    ASSERT_TRUE(grey) << grey.error();
    const Picture g = decoded_thumbnail(*grey);
    // A grey source decodes to one channel but the thumbnail is written with three.
    EXPECT_EQ(g.format, PixelFormat::Rgb8) << "the thumbnail is always colour";
    EXPECT_EQ(g.width, 480u);

    // Both CMYK flavours, with and without inverted Adobe values, must come out in the right
    // colours and turned by their EXIF.
    for (auto colour : {JpegColour::CmykPlain, JpegColour::CmykAdobeInverted}) {
        const std::string name = colour == JpegColour::CmykPlain ? "plain.jpg" : "adobe.jpg";
        auto out = make_thumbnail(
            photo(name, {.width = 1200, .height = 800, .colour = colour, .segments = {{0xE1, exif6()}}}), thumbs);
        ASSERT_TRUE(out) << name << ": " << out.error();
        const Picture t = decoded_thumbnail(*out);
        EXPECT_EQ(t.width, 480u) << name;
        EXPECT_EQ(t.height, 720u) << name;
        expect_quadrants(t, {kBlue, kRed, kWhite, kGreen}, name);
    }
    // CMYK goes to the general decoder, which goes by the extension.
    auto tif = make_thumbnail(photo("cmyk.tif", {.colour = JpegColour::CmykPlain}), thumbs);
    ASSERT_FALSE(tif);
    // The same CMYK data under a ".tif" name is refused by extension, so CMYK handling depends on
    // the file name and not only on the content.
    EXPECT_EQ(tif.error(), "The file extension \"tif\" is not a supported image format");
}

// JPEG segments before the scan, and the payload of each.
struct Segment {
    std::uint8_t marker;
    Bytes payload;
};
// Starts after the two SOI bytes. Each segment's length counts its own two length bytes, so the
// payload runs from p + 4 to p + 2 + len. Parsing stops at SOS (0xDA) because the entropy-coded
// data after it has no segment lengths.
std::vector<Segment> segments_until_scan(const Bytes& b) {
    std::vector<Segment> out;
    std::size_t p = 2;
    while (p + 4 <= b.size() && b[p] == 0xFF) {
        const std::size_t len = (b[p + 2] << 8) | b[p + 3];
        out.push_back({b[p + 1], Bytes(b.begin() + p + 4, b.begin() + p + 2 + len)});
        if (b[p + 1] == 0xDA) break;
        p += 2 + len;
    }
    return out;
}

TEST_F(Thumbnail, WrittenFileIsABaselineJfif102JpegWithStandardTablesOnly) {
    auto out = make_thumbnail(photo("p.jpg", {.width = 800, .height = 600, .segments = {{0xE1, exif6()}}}), thumbs);
    ASSERT_TRUE(out) << out.error();
    const Bytes file = test::read_file(*out);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);

    // The expected order is APP0 (JFIF), frame, two quantisation tables, four Huffman tables, then
    // the scan header. Any EXIF (E1) in the output would show up here and fail the check.
    const auto segs = segments_until_scan(file);
    std::string order;
    for (const auto& s : segs) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", s.marker);
        order += hex;
    }
    EXPECT_EQ(order, "E0 C0 DB DB C4 C4 C4 C4 DA ");

    // Version bytes 1, 2 give JFIF 1.02, and density unit 0 is what exiftool reports below as
    // resolution unit "None".
    EXPECT_EQ(segs[0].payload, (Bytes{'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}));
    // Frame: 8 bits, 640 high, 480 wide (800 x 600 turned upright, then fitted), 4:4:4.
    EXPECT_EQ(segs[1].payload, (Bytes{8, 0x02, 0x80, 0x01, 0xE0, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}));

    // Annex K tables at quality 75: (e * 50 + 50) / 100, in zigzag order.
    const int lum[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                         14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                         18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                         49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    int chroma[64];
    for (int i = 0; i < 64; ++i) chroma[i] = 99;
    const int chroma_top[4][4] = {{17, 18, 24, 47}, {18, 21, 26, 66}, {24, 26, 56, 99}, {47, 66, 99, 99}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) chroma[r * 8 + c] = chroma_top[r][c];
    const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                            41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                            30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    for (int t = 0; t < 2; ++t) {
        Bytes want = {static_cast<std::uint8_t>(t)};
        for (int i = 0; i < 64; ++i) {
            const int e = (t == 0 ? lum : chroma)[zigzag[i]];
            // The first luminance entry 16 becomes (800 + 50) / 100 = 8, and the first chroma
            // entry 17 becomes (850 + 50) / 100 = 9. The clamp keeps every entry between 1 and 255
            // as one byte.
            want.push_back(static_cast<std::uint8_t>(std::clamp((e * 50 + 50) / 100, 1, 255)));
        }
        EXPECT_EQ(segs[2 + t].payload, want) << "quantisation table " << t;
    }
    // Standard luminance DC table first; class/id of the four tables.
    Bytes dc0 = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(segs[4].payload, dc0);
    // The first payload byte of a Huffman table is class (0 DC, 1 AC) in the high nibble and table
    // id in the low nibble. The AC tables hold 16 count bytes and 162 symbols.
    EXPECT_EQ(segs[5].payload[0], 0x10);
    EXPECT_EQ(segs[5].payload.size(), 1u + 16u + 162u);
    EXPECT_EQ(segs[6].payload[0], 0x01);
    EXPECT_EQ(segs[7].payload[0], 0x11);
    EXPECT_EQ(segs[7].payload.size(), 1u + 16u + 162u);
    // Scan header: three components, Y on tables 0/0 and both chroma on 1/1, spectral range 0 to
    // 63 and no approximation, as a baseline scan needs.
    EXPECT_EQ(segs[8].payload, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

TEST_F(Thumbnail, IndependentToolsReadTheThumbnail) {
    // The tools are outside programs, so the test is skipped rather than failed where they are not
    // installed.
    if (!have_tool("exiftool") || !have_tool("identify")) GTEST_SKIP() << "exiftool or identify missing";
    auto out = make_thumbnail(photo("p.jpg", {.width = 6000, .height = 4000, .segments = {{0xE1, exif6()}}}), thumbs);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(run("identify -format '%w %h %m' '" + *out + "'"), "480 720 JPEG");
    const auto info = nlohmann::json::parse(run("exiftool -j -G '" + *out + "'"))[0];
    EXPECT_EQ(info.value("JFIF:JFIFVersion", 0.0), 1.02);
    EXPECT_EQ(info.value("JFIF:ResolutionUnit", ""), "None");
    EXPECT_EQ(info.value("File:EncodingProcess", ""), "Baseline DCT, Huffman coding");
    EXPECT_EQ(info.value("File:YCbCrSubSampling", ""), "YCbCr4:4:4 (1 1)");
    // Only file, JFIF and tool-made groups may appear. An EXIF group here would mean the source
    // photo's metadata was copied into the thumbnail.
    for (const auto& [key, value] : info.items()) {
        EXPECT_TRUE(key.starts_with("File:") || key.starts_with("JFIF:") || key.starts_with("Composite:") ||
                    key.starts_with("ExifTool:") || key == "SourceFile")
            << "unexpected metadata " << key;
    }
}

TEST_F(Thumbnail, CacheHitsAnswerWhateverIsThere) {
    const std::string path = photo("p.jpg", {.width = 900, .height = 600});
    auto first = make_thumbnail(path, thumbs);
    ASSERT_TRUE(first) << first.error();

    // A later request (a later run too: no state is kept) finds the file and
    // does not look inside it.
    test::write_file(*first, {'x'});
    // The existing file is answered as it stands; its one-byte body shows it was neither checked
    // nor rewritten.
    auto again = make_thumbnail(path, thumbs);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(test::read_file(*first), Bytes{'x'});

    // An empty file or a folder under the thumbnail's name is answered too.
    const std::string other = photo("q.jpg", {});
    const std::string q_thumb = thumbs + "/" + expected_name(other);
    test::write_file(q_thumb, {});
    // The check is only whether something exists under the name, so an empty file is answered and
    // left as it is.
    EXPECT_EQ(make_thumbnail(other, thumbs), q_thumb);
    EXPECT_TRUE(test::read_file(q_thumb).empty());

    const std::string third = photo("r.jpg", {});
    const std::string r_thumb = thumbs + "/" + expected_name(third);
    fs::create_directory(r_thumb);
    // Even a folder under the thumbnail's name counts as a cache hit.
    EXPECT_EQ(make_thumbnail(third, thumbs), r_thumb);
}

// A thumbnail write cut off by a killed process leaves its temporary file;
// the next process clears it when it first writes into the cache. A write
// still going on in a live process (this one) is left alone.
TEST_F(Thumbnail, TemporariesOfAKilledProcessAreClearedFromTheCache) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // The child exits at once and is reaped, so its id names no running process when the cache is
    // cleared.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    auto temp = [&](pid_t pid, int n) {
        // Built in the temporary form used for a 16-digit thumbnail name, with this host, so the
        // clearing can tell a dead writer from a live one.
        return "." + std::string(16, 'a' + n) + ".jpg.~mf." + host + "." + std::to_string(pid) + "." +
               std::to_string(n) + ".tmp";
    };
    fs::create_directories(thumbs);
    const std::string left = temp(child, 1), live = temp(::getpid(), 2);
    for (const auto& name : {left, live}) {
        std::FILE* f = std::fopen((thumbs + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("half a thumbnail", f);
        std::fclose(f);
    }
    // Clearing happens as part of writing a new thumbnail into the cache; the photo's own
    // thumbnail is not one of these names.
    ASSERT_TRUE(make_thumbnail(photo("p.jpg", {}), thumbs));
    EXPECT_FALSE(fs::exists(thumbs + "/" + left));
    EXPECT_TRUE(fs::exists(thumbs + "/" + live));
}

TEST_F(Thumbnail, ATouchedPhotoGetsANewNameAndTheOldFileStays) {
    const std::string path = photo("p.jpg", {});
    auto first = make_thumbnail(path, thumbs);
    ASSERT_TRUE(first);
    // Setting both access and modification time to a fixed instant changes the key's time field,
    // so the same path gets a fresh thumbnail name.
    struct timespec times[2] = {{1'600'000'000, 5}, {1'600'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    auto second = make_thumbnail(path, thumbs);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    // No old thumbnails are removed; each name keeps its file.
    EXPECT_TRUE(fs::exists(*first));
    EXPECT_TRUE(fs::exists(*second));
}

TEST_F(Thumbnail, ExtensionRoutingAndDecoderErrors) {
    const Bytes jpeg = test::jpeg_bytes({});
    test::write_png(dir.file("src.png"), {});
    const Bytes png = test::read_file(dir.file("src.png"));
    struct Case {
        const char* name;
        const Bytes* content;
        const char* error;
    };
    // The cases show lower, upper and mixed case ".png", ".jpg" and ".jpeg" are recognised. Other
    // names, even ".png", which has no extension after its leading dot, still succeed with plain
    // JPEG content. Wrong content under a JPEG or PNG name gets that decoder's error.
    const Case cases[] = {
        {"photo.PNG", &png, nullptr},
        {"photo.Png", &png, nullptr},
        {"photo.jpeg", &jpeg, nullptr},
        {"photo.JPG", &jpeg, nullptr},
        {"photo.tif", &jpeg, nullptr},
        {"photo", &jpeg, nullptr},
        {".png", &jpeg, nullptr},
        {"png-as.jpg", &png, "Not a JPEG file: starts with 0x89 0x50"},
        {"jpeg-as.png", &jpeg, "Not a PNG file"},
        {"empty.jpg", nullptr, "Empty input file"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        // A null content pointer writes an empty file, which must give "Empty input file" and not
        // a decoder error.
        test::write_file(path, c.content ? *c.content : Bytes{});
        auto out = make_thumbnail(path, thumbs);
        if (c.error) {
            ASSERT_FALSE(out) << c.name;
            EXPECT_EQ(out.error(), c.error) << c.name;
        } else {
            ASSERT_TRUE(out) << c.name << ": " << out.error();
        }
    }
    // Neither successes nor failures may leave a temporary in the cache.
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Thumbnail, HostileFilesGiveAnErrorAndWriteNothing) {
    const Bytes noisy =
        test::jpeg_bytes({.width = 1600, .height = 1200, .pixel = [](std::uint32_t x, std::uint32_t y) {
                              // Pixels change from one to the next so the encoded photo is large
                              // enough that cutting it to a third leaves a broken scan.
                              const std::uint32_t v = (x * 2654435761u) ^ (y * 40503u);
                              return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 9),
                                         static_cast<std::uint8_t>(v >> 17)};
                          }});
    Bytes huge = test::jpeg_bytes({});
    for (std::size_t p = 2; p + 9 < huge.size(); ++p) {
        // The five bytes after the marker are length (2) and precision (1), so p + 5 to p + 8 hold
        // the height and the width.
        if (huge[p] == 0xFF && huge[p + 1] == 0xC0) {  // frame header: claim 65000 x 65000
            huge[p + 5] = 0xFD;
            huge[p + 6] = 0xE8;
            huge[p + 7] = 0xFD;
            huge[p + 8] = 0xE8;
            break;
        }
    }
    test::write_png(dir.file("ok.png"), {.width = 200, .height = 100});
    const Bytes png = test::read_file(dir.file("ok.png"));
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    const Case cases[] = {
        {"cut.jpg", Bytes(noisy.begin(), noisy.begin() + noisy.size() / 3), "JPEG illisible"},
        {"huge.jpg", huge, "JPEG illisible"},
        {"garbage.jpg", Bytes(5000, 0xFF), "Not a JPEG file: starts with 0xff 0xff"},
        {"cut.png", Bytes(png.begin(), png.begin() + png.size() / 2), "unexpected end of PNG data"},
        {"garbage.png", Bytes(5000, 0x00), "Not a PNG file"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        test::write_file(path, c.bytes);
        auto out = make_thumbnail(path, thumbs);
        ASSERT_FALSE(out) << c.name;
        EXPECT_EQ(out.error(), c.error) << c.name;
        // For every error, no thumbnail is written under the name the photo would have had.
        EXPECT_FALSE(fs::exists(thumbs + "/" + expected_name(path))) << c.name;
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Thumbnail, TooTallToEncodeGivesTheEncoderText) {
    // Narrow enough to be kept at its size, too tall for a JPEG file.
    const std::string path = dir.file("ribbon.png");
    test::write_png(path, {.width = 16, .height = 70'000, .colour_type = PNG_COLOR_TYPE_GRAY});
    auto out = make_thumbnail(path, thumbs);
    ASSERT_FALSE(out);
    // The 16-pixel width is under 480, so the 70,000 rows are kept and the encoder itself refuses;
    // its text is passed through unchanged.
    EXPECT_EQ(out.error(), "Maximum supported image dimension is 65500 pixels");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Thumbnail, SystemErrorTexts) {
    auto missing = make_thumbnail(dir.file("missing.jpg"), thumbs);
    ASSERT_FALSE(missing);
    // Errors from the system read as the errno text followed by "(os error N)".
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    // The photo is opened before the cache folder is created, so a missing photo leaves no folder
    // behind.
    EXPECT_FALSE(fs::exists(thumbs)) << "the cache is not touched for a missing photo";

    // The explicit length of 12 keeps the NUL inside the string, and the path is rejected before
    // any system call.
    auto nul = make_thumbnail(std::string("/tmp/a\0b.jpg", 12), thumbs);
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error(), "file name contained an unexpected NUL byte");

    const std::string path = photo("p.jpg", {});
    test::write_file(dir.file("plain-file"), {});
    auto file_as_folder = make_thumbnail(path, dir.file("plain-file"));
    ASSERT_FALSE(file_as_folder);
    // A plain file where the cache folder should be gives EEXIST (17); a path through that file
    // gives ENOTDIR (20).
    EXPECT_EQ(file_as_folder.error(), "File exists (os error 17)");
    auto under_file = make_thumbnail(path, dir.file("plain-file/thumbs"));
    ASSERT_FALSE(under_file);
    EXPECT_EQ(under_file.error(), "Not a directory (os error 20)");

    // Missing parents are made.
    auto deep = make_thumbnail(path, dir.file("x/y/z/thumbs/"));
    ASSERT_TRUE(deep) << deep.error();
    // The trailing "/" on the cache path does not give a doubled separator in the answer.
    EXPECT_EQ(*deep, dir.file("x/y/z/thumbs/") + expected_name(path));
}

TEST_F(Thumbnail, AFailedWriteLeavesNoFileBehind) {
    const std::string path =
        photo("noisy.jpg", {.width = 900, .height = 600, .pixel = [](std::uint32_t x, std::uint32_t y) {
                                const std::uint32_t v = (x * 2654435761u) ^ (y * 40503u);
                                return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 7),
                                           static_cast<std::uint8_t>(v >> 13)};
                            }});
    fs::create_directories(thumbs);
    // In a child process: files may not grow past 2 KiB, so the write fails half way.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        auto out = make_thumbnail(path, thumbs);
        const std::string msg = out ? "ok" : out.error();
        (void)!::write(fds[1], msg.data(), msg.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string msg;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(msg, "File too large (os error 27)");
    // Nothing under the final name and no temporary show the thumbnail is written aside and put in
    // place only when whole.
    EXPECT_FALSE(fs::exists(thumbs + "/" + expected_name(path))) << "no partial thumbnail to be answered later";
    EXPECT_TRUE(leftovers().empty());

    // The next request writes the whole file.
    auto out = make_thumbnail(path, thumbs);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(decoded_thumbnail(*out).width, 480u);
}

TEST_F(Thumbnail, RacingRequestsForOnePhotoOnlyEverSeeWholeFiles) {
    const std::string path = photo("p.jpg", {.width = 3000, .height = 2000});
    constexpr int kThreads = 6;
    // The latch holds every thread until all six have arrived, so their requests overlap as much
    // as possible.
    std::latch start(kThreads);
    std::vector<std::string> answers(kThreads);
    std::vector<Bytes> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            auto out = make_thumbnail(path, thumbs);
            answers[i] = out ? *out : "error: " + out.error();
            // The file is read right after the answer; a thread that saw a half-written file would
            // fail the comparison below.
            if (out) seen[i] = test::read_file(*out);  // read at once, as the page would
        });
    }
    for (auto& t : threads) t.join();
    const Bytes final_bytes = test::read_file(thumbs + "/" + expected_name(path));
    ASSERT_GT(final_bytes.size(), 100u);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(answers[i], thumbs + "/" + expected_name(path));
        // Every reader must see exactly the final bytes, even if several threads wrote their own
        // copy and each replaced the file.
        EXPECT_EQ(seen[i], final_bytes) << "request " << i << " saw a partial file";
    }
    EXPECT_TRUE(leftovers().empty());
}

// --- the command body ---

// Forwards to a headless app but refuses to allow folders.
class RefusingAllow final : public fw::AppHandle {
public:
    explicit RefusingAllow(fw::AppHandle& inner) : inner_(inner) {}
    // Every member forwards to the wrapped app except allow_directory, which fails each time and
    // counts the calls.
    void emit(std::string_view e, std::string p) override { inner_.emit(e, std::move(p)); }
    std::expected<void, std::string> allow_directory(const std::string&) override {
        ++refused;
        return std::unexpected("asset scope refused");
    }
    std::expected<std::string, std::string> app_cache_dir() override { return inner_.app_cache_dir(); }
    void spawn_blocking(std::function<void()> job) override { inner_.spawn_blocking(std::move(job)); }
    void post_to_main(std::function<void()> fn) override { inner_.post_to_main(std::move(fn)); }
    bool has_window(std::string_view l) override { return inner_.has_window(l); }
    std::expected<void, std::string> request_close(std::string_view l) override { return inner_.request_close(l); }
    void destroy_window(std::string_view l) override { inner_.destroy_window(l); }
    std::expected<void, std::string> build_window(const fw::WindowSpec& s) override { return inner_.build_window(s); }
    std::expected<void, std::string> set_fullscreen(std::string_view l, bool on) override {
        return inner_.set_fullscreen(l, on);
    }
    std::expected<std::vector<fw::Monitor>, std::string> monitors() override { return inner_.monitors(); }
    std::expected<std::optional<fw::Monitor>, std::string> primary_monitor() override {
        return inner_.primary_monitor();
    }
    int refused = 0;

private:
    fw::AppHandle& inner_;
};

TEST_F(Thumbnail, CommandAnswersTheJsonPathAndAllowsTheFolderEveryTime) {
    fw::headless::HeadlessApp app({.cache_dir = dir.file("cache")});
    const std::string path = photo("p.jpg", {.width = 900, .height = 600});
    const std::string want = dir.file("cache/thumbs/") + expected_name(path);

    EXPECT_EQ(thumbnail(app, path), json_string(want));
    EXPECT_EQ(thumbnail(app, path), json_string(want)) << "cache hit";
    // Two calls leave a single folder in the list, and the answered path falls under it.
    EXPECT_EQ(app.allow_list().folders(), std::vector<std::string>({dir.file("cache/thumbs")}));
    EXPECT_TRUE(app.allow_list().is_allowed(want));

    // Allowed before any image work, also when the photo is missing.
    fw::headless::HeadlessApp fresh({.cache_dir = dir.file("cache2/")});
    // The folder is allowed before the photo is opened, so even a failing request leaves
    // "cache2/thumbs" in the list, with the trailing "/" of the cache path not doubled.
    EXPECT_EQ(thumbnail(fresh, dir.file("gone.jpg")),
              std::unexpected(std::string("No such file or directory (os error 2)")));
    EXPECT_EQ(fresh.allow_list().folders(), std::vector<std::string>({dir.file("cache2/thumbs")}));
}

TEST_F(Thumbnail, CommandErrorsAndIgnoredAllowFailure) {
    fw::headless::HeadlessApp no_cache({.cache_dir = std::unexpected(std::string("no home folder"))});
    const std::string path = photo("p.jpg", {});
    // When the app has no cache folder its error text is the answer, and nothing is allowed.
    EXPECT_EQ(thumbnail(no_cache, path), std::unexpected(std::string("no home folder")));
    EXPECT_TRUE(no_cache.allow_list().folders().empty());

    fw::headless::HeadlessApp inner({.cache_dir = dir.file("cache")});
    RefusingAllow refusing(inner);
    auto answer = thumbnail(refusing, path);
    // A refused allow is tried once and then ignored: the thumbnail is still made and its path
    // returned.
    EXPECT_EQ(answer, json_string(dir.file("cache/thumbs/") + expected_name(path)));
    EXPECT_EQ(refusing.refused, 1);
}

TEST_F(Thumbnail, CommandPathTextReplacesIllFormedUtf8) {
    const std::string cache = dir.file("cache-\xff");
    fw::headless::HeadlessApp app({.cache_dir = cache});
    const std::string path = photo("p.jpg", {});
    auto answer = thumbnail(app, path);
    ASSERT_TRUE(answer) << answer.error();
    // The JSON answer replaces the invalid 0xff byte with U+FFFD (EF BF BD), while the file is
    // written under the original bytes.
    EXPECT_EQ(*answer, json_string(dir.file("cache-\xEF\xBF\xBD/thumbs/") + expected_name(path)));
    EXPECT_TRUE(fs::exists(cache + "/thumbs/" + expected_name(path))) << "written under the real bytes";
}

}  // namespace
}  // namespace mf
