/*
 * Builds image files and payloads for tests. JPEGs are encoded with libjpeg in grey, RGB or CMYK,
 * from a pixel function or a four-colour quadrant pattern, and can carry extra marker segments.
 * EXIF payloads in either byte order hold one orientation entry. Multi-picture JPEGs are made by
 * putting an MPF APP2 segment after the main image's SOI and appending the other images. An XMP
 * payload and PNGs through libpng complete the set. Both libraries report errors by longjmp, so
 * each encode step runs in its own function holding the setjmp, and the caller destroys the
 * library objects whether or not it succeeded.
 */
#include "support/photo_fixtures.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

namespace mf::test {

// Top-left is red, top-right green, bottom-left blue and bottom-right white. The split is at w/2
// and h/2, so for w = 5 columns 2 to 4 are the right half.
Rgb quadrant_colour(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    const bool right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom) return {255, 0, 0};
    if (right && !bottom) return {0, 255, 0};
    if (!right && bottom) return {0, 0, 255};
    return {255, 255, 255};
}

namespace {

// pub comes first, so the jpeg_error_mgr pointer libjpeg passes back can be cast to the whole
// struct to reach jump.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to encode.
[[noreturn]] void jpeg_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }

bool encode(jpeg_compress_struct* c, JpegError* err, const JpegSpec& spec, const std::uint8_t* pixels, int components,
            unsigned char** out, unsigned long* out_size) {
    // A libjpeg error lands here a second time with a nonzero value, and encode returns false with
    // the object still created, for the caller to destroy.
    if (setjmp(err->jump)) return false;
    jpeg_create_compress(c);
    jpeg_mem_dest(c, out, out_size);
    c->image_width = spec.width;
    c->image_height = spec.height;
    c->input_components = components;
    c->in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, spec.quality, TRUE);
    // The flag that writes the inverted-CMYK marker is set only for the inverted variant, matching
    // the values jpeg_bytes stores for it.
    if (components == 4) {
        jpeg_set_colorspace(c, JCS_CMYK);
        c->write_Adobe_marker = spec.colour == JpegColour::CmykAdobeInverted;
    }
    if (spec.progressive) jpeg_simple_progression(c);
    jpeg_start_compress(c, TRUE);
    // Extra segments go after jpeg_start_compress, the point where libjpeg accepts markers, and
    // before any scanline.
    for (const auto& [marker, payload] : spec.segments)
        jpeg_write_marker(c, marker, payload.data(), static_cast<unsigned>(payload.size()));
    // The pixels are interleaved, so each row is width × components bytes.
    const std::size_t stride = std::size_t{spec.width} * components;
    while (c->next_scanline < c->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + c->next_scanline * stride);
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

// For example 0x1234 is written as 12 34 in big-endian and 34 12 in little-endian.
void put16(Bytes& b, std::uint16_t v, bool big) {
    if (big) {
        b.push_back(v >> 8);
        b.push_back(v & 0xff);
    } else {
        b.push_back(v & 0xff);
        b.push_back(v >> 8);
    }
}
void put32(Bytes& b, std::uint32_t v, bool big) {
    if (big) {
        put16(b, v >> 16, true);
        put16(b, v & 0xffff, true);
    } else {
        put16(b, v & 0xffff, false);
        put16(b, v >> 16, false);
    }
}

}  // namespace

Bytes jpeg_bytes(const JpegSpec& spec) {
    // CMYK and inverted CMYK both take four components.
    const int components = spec.colour == JpegColour::Grey ? 1 : spec.colour == JpegColour::Rgb ? 3 : 4;
    std::vector<std::uint8_t> pixels(std::size_t{spec.width} * spec.height * components);
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        for (std::uint32_t x = 0; x < spec.width; ++x) {
            const Rgb c = spec.pixel ? spec.pixel(x, y) : quadrant_colour(x, y, spec.width, spec.height);
            std::uint8_t* p = &pixels[(std::size_t{y} * spec.width + x) * components];
            if (components == 1) {
                // Integer luma with weights 299, 587 and 114 per thousand; pure red gives 76 and
                // white gives 255.
                p[0] = static_cast<std::uint8_t>((c.r * 299 + c.g * 587 + c.b * 114) / 1000);
            } else if (components == 3) {
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            } else {
                // Naive CMYK with black pulled out; Adobe files store it inverted.
                const int k = 255 - std::max({c.r, c.g, c.b});
                // Pure black has k = 255, which would divide by zero, so it gets no ink. Red
                // (255,0,0) has k = 0 and gives C 0, M 255, Y 255, K 0.
                const auto ink = [k](int v) { return k == 255 ? 0 : (255 - v - k) * 255 / (255 - k); };
                const int cmyk[4] = {ink(c.r), ink(c.g), ink(c.b), k};
                for (int i = 0; i < 4; ++i) {
                    const int v = std::clamp(cmyk[i], 0, 255);
                    p[i] = static_cast<std::uint8_t>(spec.colour == JpegColour::CmykAdobeInverted ? 255 - v : v);
                }
            }
        }
    }
    jpeg_compress_struct c{};
    JpegError err{};
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpeg_fail;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The JPEG is written to out, a buffer allocated through jpeg_mem_dest, with size set to its
    // length.
    const bool ok = encode(&c, &err, spec, pixels.data(), components, &out, &size);
    // The compressor is destroyed and out freed on both paths before any throw, so a failure leaks
    // neither.
    jpeg_destroy_compress(&c);
    Bytes bytes;
    if (ok) bytes.assign(out, out + size);
    std::free(out);
    if (!ok) throw std::runtime_error("fixture JPEG encoding failed");
    return bytes;
}

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The file is truncated first; a failed open or write leaves the stream failed, which raises the
// error.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

// A missing file yields an empty result rather than an error.
Bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void write_jpeg(const std::string& path, const JpegSpec& spec) { write_file(path, jpeg_bytes(spec)); }

// Lays out "Exif\0\0", the byte-order letters (MM or II) and spec.magic in the header's number
// slot. The first IFD starts at offset 8 and holds entries_before filler entries before the
// orientation entry.
Bytes exif_payload(const ExifSpec& spec) {
    const bool big = spec.big_endian;
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    b.push_back(big ? 'M' : 'I');
    b.push_back(big ? 'M' : 'I');
    put16(b, spec.magic, big);
    put32(b, 8, big);
    put16(b, static_cast<std::uint16_t>(spec.entries_before + 1), big);
    for (int i = 0; i < spec.entries_before; ++i) {
        put16(b, static_cast<std::uint16_t>(0x010F + i), big);  // Make, Model...: ASCII, inline
        put16(b, 2, big);
        put32(b, 4, big);
        // Written big-endian in both byte orders, so the four inline ASCII bytes are the same
        // either way.
        put32(b, 0x41424300, true);
    }
    put16(b, 0x0112, big);
    // The orientation is typed SHORT (3) or LONG (4); a SHORT value is padded to fill the 4-byte
    // value field.
    put16(b, spec.as_long ? 4 : 3, big);
    put32(b, 1, big);
    if (spec.as_long) {
        put32(b, spec.orientation, big);
    } else {
        put16(b, spec.orientation, big);
        put16(b, 0, big);
    }
    put32(b, 0, big);  // no next IFD
    // Padding and preview bytes follow the IFD, so offsets after it shift by padding_after.
    b.insert(b.end(), spec.padding_after, 0x5A);
    b.insert(b.end(), spec.preview.begin(), spec.preview.end());
    return b;
}

Bytes mpf_jpeg_bytes(const Bytes& main, const std::vector<Bytes>& others, std::int64_t sizes_adjust) {
    const std::uint32_t images = static_cast<std::uint32_t>(1 + others.size());
    // APP2: "MPF\0", TIFF header (8), IFD count (2), two entries (24),
    // next IFD (4), then the MP entries (16 each).
    const std::uint32_t tiff_len = 8 + 2 + 24 + 4 + 16 * images;
    // With one other image, images = 2, tiff_len = 38 + 32 = 70 and segment_len = 76. main_len
    // adds the marker's 2 bytes, because the segment is inserted into the main image.
    const std::uint32_t segment_len = 2 + 4 + tiff_len;
    const std::uint32_t main_len = static_cast<std::uint32_t>(main.size()) + 2 + segment_len;
    // Image offsets are counted from the TIFF header, which sits 10 bytes into the output.
    const std::uint32_t header_at = 2 + 4 + 4;  // SOI, marker and length, "MPF\0"
    Bytes seg = {0xFF, 0xE2};
    put16(seg, static_cast<std::uint16_t>(segment_len), true);
    seg.insert(seg.end(), {'M', 'P', 'F', 0, 'M', 'M', 0, 42});
    put32(seg, 8, true);
    put16(seg, 2, true);
    put16(seg, 0xB001, true);  // NumberOfImages, LONG
    put16(seg, 4, true);
    put32(seg, 1, true);
    put32(seg, images, true);
    put16(seg, 0xB002, true);  // MPEntry, UNDEFINED, 16 bytes per image
    put16(seg, 7, true);
    put32(seg, 16 * images, true);
    put32(seg, 8 + 2 + 24 + 4, true);
    put32(seg, 0, true);  // no next IFD
    // The first appended image starts right after the enlarged main image, and each later one
    // after the one before.
    std::uint32_t next = main_len;
    for (std::uint32_t i = 0; i < images; ++i) {
        const std::uint32_t size = i == 0 ? main_len : static_cast<std::uint32_t>(others[i - 1].size());
        put32(seg, i == 0 ? 0x20030000u : 0x00010001u, true);  // attributes: primary, then a preview
        // sizes_adjust skews every recorded size, so tests can give sizes that disagree with the
        // data.
        put32(seg, static_cast<std::uint32_t>(size + sizes_adjust), true);
        put32(seg, i == 0 ? 0 : next - header_at, true);
        put32(seg, 0, true);
        if (i) next += size;
    }
    Bytes out = seg;
    // The segment goes after the main image's two SOI bytes; the rest of the main image follows,
    // then the other images.
    out.insert(out.begin(), main.begin(), main.begin() + 2);
    out.insert(out.end(), main.begin() + 2, main.end());
    for (const Bytes& o : others) out.insert(out.end(), o.begin(), o.end());
    return out;
}

// A NUL-terminated namespace header followed by a one-element packet giving orientation 8.
Bytes xmp_payload() {
    const std::string head = "http://ns.adobe.com/xap/1.0/";
    Bytes b(head.begin(), head.end());
    b.push_back(0);
    const std::string body = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><tiff:Orientation>8</tiff:Orientation></x:xmpmeta>";
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

namespace {

bool png_encode(png_structp png, png_infop info, FILE* f, const PngSpec& spec, std::vector<png_bytep>& rows) {
    // The write struct was created with no error functions, so libpng's default error handler
    // jumps back here and the caller cleans up.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.colour_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (spec.colour_type == PNG_COLOR_TYPE_PALETTE) {
        // Four entries in quadrant order, so write_png's indices 0 to 3 match quadrant_colour.
        png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 4);
    }
    if (!spec.exif.empty()) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(spec.exif.size()), const_cast<png_bytep>(spec.exif.data()));
    }
    png_write_info(png, info);
    // Samples are stored with memcpy in host order; png_set_swap swaps each byte pair, which gives
    // PNG's big-endian order on a little-endian host.
    if (spec.bit_depth == 16) png_set_swap(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

}  // namespace

void write_png(const std::string& path, const PngSpec& spec) {
    // A palette image counts as one channel, a single index per pixel.
    const int channels = spec.colour_type == PNG_COLOR_TYPE_GRAY         ? 1
                         : spec.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : spec.colour_type == PNG_COLOR_TYPE_RGB        ? 3
                         : spec.colour_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                         : 1;
    const int bytes = spec.bit_depth == 16 ? 2 : 1;
    const std::size_t stride = std::size_t{spec.width} * channels * bytes;
    std::vector<std::uint8_t> data(stride * spec.height);
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        for (std::uint32_t x = 0; x < spec.width; ++x) {
            const Rgb c = quadrant_colour(x, y, spec.width, spec.height);
            int v[4];
            int n = 0;
            if (spec.colour_type == PNG_COLOR_TYPE_PALETTE) {
                v[n++] = c == Rgb{255, 0, 0} ? 0 : c == Rgb{0, 255, 0} ? 1 : c == Rgb{0, 0, 255} ? 2 : 3;
            } else if (channels <= 2) {
                v[n++] = (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
            } else {
                v[n++] = c.r;
                v[n++] = c.g;
                v[n++] = c.b;
            }
            if (channels == 2 || channels == 4) v[n++] = spec.alpha;
            std::uint8_t* p = &data[y * stride + std::size_t{x} * channels * bytes];
            for (int i = 0; i < n; ++i) {
                if (bytes == 2) {
                    // Multiplying by 257 maps 0..255 onto 0..65535 exactly, so 255 becomes 65535.
                    const std::uint16_t s = static_cast<std::uint16_t>(v[i] * 257);
                    std::memcpy(p + i * 2, &s, 2);
                } else if (spec.bit_depth < 8 && spec.colour_type != PNG_COLOR_TYPE_PALETTE) {
                    p[i] = static_cast<std::uint8_t>(v[i]);
                } else {
                    p[i] = static_cast<std::uint8_t>(v[i]);
                }
            }
        }
    }
    // Below 8 bits each row is one byte per pixel at this point and is packed most significant
    // bits first. At depth 2, four pixels share a byte, so width 5 needs 2 bytes per row; x = 0
    // shifts by 6 and x = 3 by 0.
    if (spec.bit_depth < 8) {
        // Pack palette indices at the requested depth.
        const int per_byte = 8 / spec.bit_depth;
        const std::size_t packed_stride = (spec.width + per_byte - 1) / per_byte;
        std::vector<std::uint8_t> packed(packed_stride * spec.height);
        for (std::uint32_t y = 0; y < spec.height; ++y)
            for (std::uint32_t x = 0; x < spec.width; ++x)
                packed[y * packed_stride + x / per_byte] |=
                    static_cast<std::uint8_t>(data[y * stride + x] << (8 - spec.bit_depth * (1 + x % per_byte)));
        data = std::move(packed);
    }
    // Derived from the data's size, so it fits both packed and unpacked rows.
    const std::size_t row_bytes = data.size() / spec.height;
    std::vector<png_bytep> rows(spec.height);
    for (std::uint32_t y = 0; y < spec.height; ++y) rows[y] = data.data() + y * row_bytes;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The struct is destroyed and the file closed before any throw, on success and failure alike.
    const bool ok = png_encode(png, info, f, spec, rows);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    if (!ok) throw std::runtime_error("fixture PNG encoding failed");
}

}  // namespace mf::test
