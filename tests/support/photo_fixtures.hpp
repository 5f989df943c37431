#pragma once
// Small photo files for the image tests: JPEGs (grey, RGB, CMYK, with chosen
// APP segments), PNGs of every colour type and EXIF blocks.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::test {

using Bytes = std::vector<std::uint8_t>;

// Hand-made headers: the bytes of a text (with a length where it holds zero
// bytes, bytes(std::string("\xFF\xD8\x00", 3))), and two runs joined.
Bytes bytes(std::string_view text);
Bytes operator+(Bytes a, const Bytes& b);

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Four quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right. Shows every turn and mirror after decoding.
Rgb quadrant_colour(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

enum class JpegColour { Rgb, Grey, CmykPlain, CmykAdobeInverted };

struct JpegSpec {
    std::uint32_t width = 64;
    std::uint32_t height = 48;
    JpegColour colour = JpegColour::Rgb;
    int quality = 90;
    bool progressive = false;
    // Written after the JFIF APP0, in order: {marker, payload}.
    std::vector<std::pair<int, Bytes>> segments;
    std::function<Rgb(std::uint32_t, std::uint32_t)> pixel;  // default: quadrants
};

Bytes jpeg_bytes(const JpegSpec& spec);
void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);
void write_jpeg(const std::string& path, const JpegSpec& spec);

// An APP1 payload "Exif\0\0" + TIFF block with IFD0 holding one Orientation
// entry (SHORT, or LONG when `as_long`), optionally after `entries_before`
// other tags and with a 42 of `magic`.
struct ExifSpec {
    std::uint16_t orientation = 1;
    bool big_endian = false;
    bool as_long = false;
    int entries_before = 0;
    std::uint16_t magic = 42;
    std::size_t padding_after = 0;  // extra bytes after IFD0 (a large preview)
    Bytes preview;                  // then these (an embedded JPEG preview)
};
Bytes exif_payload(const ExifSpec& spec);
// An XMP APP1 payload.
Bytes xmp_payload();

// A multi-picture file as cameras write one: the main JPEG with an "MPF" APP2
// index right after its SOI, then each further JPEG appended after it. The
// index lists every image (the first at offset 0) by size and by offset from
// the index's TIFF header. `sizes_adjust` is added to the listed sizes.
Bytes mpf_jpeg_bytes(const Bytes& main, const std::vector<Bytes>& others, std::int64_t sizes_adjust = 0);

// PNG of the given libpng colour type and bit depth, quadrant pattern.
struct PngSpec {
    std::uint32_t width = 64;
    std::uint32_t height = 48;
    int colour_type = 2;  // PNG_COLOR_TYPE_RGB
    int bit_depth = 8;
    bool interlaced = false;
    std::uint8_t alpha = 255;
    Bytes exif;  // an eXIf chunk's TIFF block, when not empty
};
void write_png(const std::string& path, const PngSpec& spec);

}  // namespace mf::test
