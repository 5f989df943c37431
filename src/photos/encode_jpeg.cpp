/*
 * Encodes an 8-bit RGB picture as a baseline JPEG into a heap buffer that grows as needed, then
 * reorders its header segments. encode_thumbnail_jpeg allocates one Encoder, installs the error
 * callbacks and calls step_encode. libjpeg callbacks recover the Encoder from the cinfo address,
 * and a fatal error longjmps back into step_encode with its message saved. On success,
 * frame_header_first copies the output with SOF0 moved ahead of the tables, and the deleter
 * releases libjpeg state and the buffer on every return path.
 */
#include "photos/encode_jpeg.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

namespace mf {

namespace {

constexpr int kQuality = 75;

// Reached from libjpeg's C callbacks; trivially destructible (the steps longjmp).
struct Encoder {
    jpeg_compress_struct cinfo;
    struct Error {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        char text[JMSG_LENGTH_MAX];
    } err;
    struct Dest {
        jpeg_destination_mgr pub;
        unsigned char* data;
        std::size_t capacity;
        std::size_t size;
    } dest;
    // Set once jpeg_create_compress has run, so the deleter destroys only state that exists; it
    // stays false after Encoder{} until then.
    bool created;
};

Encoder* encoder_of(j_common_ptr c) {
    return reinterpret_cast<Encoder*>(reinterpret_cast<char*>(c) - offsetof(Encoder, cinfo));
}

// Saves the formatted message in err.text, then jumps to the setjmp in step_encode, which returns
// false.
[[noreturn]] void on_error_exit(j_common_ptr c) {
    Encoder* e = encoder_of(c);
    (*c->err->format_message)(c, e->err.text);
    std::longjmp(e->err.jump, 1);
}

void on_message(j_common_ptr, int) {}

void dest_init(j_compress_ptr cinfo) {
    Encoder* e = encoder_of(reinterpret_cast<j_common_ptr>(cinfo));
    e->dest.capacity = std::size_t{64} * 1024;
    e->dest.data = static_cast<unsigned char*>(std::malloc(e->dest.capacity));
    if (!e->dest.data) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    e->dest.pub.next_output_byte = e->dest.data;
    e->dest.pub.free_in_buffer = e->dest.capacity;
}

// Doubles the buffer and points libjpeg at the new upper half: a full 64 KiB buffer becomes 128
// KiB, and writing resumes at byte 65536 with 65536 bytes free.
boolean dest_grow(j_compress_ptr cinfo) {
    Encoder* e = encoder_of(reinterpret_cast<j_common_ptr>(cinfo));
    // libjpeg calls this with the buffer full, whatever free_in_buffer says.
    const std::size_t used = e->dest.capacity;
    auto* grown = static_cast<unsigned char*>(std::realloc(e->dest.data, used * 2));
    if (!grown) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    e->dest.data = grown;
    e->dest.capacity = used * 2;
    e->dest.pub.next_output_byte = grown + used;
    e->dest.pub.free_in_buffer = used;
    return TRUE;
}

void dest_term(j_compress_ptr cinfo) {
    Encoder* e = encoder_of(reinterpret_cast<j_common_ptr>(cinfo));
    // Bytes written are capacity minus what is still free; only this many are passed on.
    e->dest.size = e->dest.capacity - e->dest.pub.free_in_buffer;
}

struct EncoderDeleter {
    void operator()(Encoder* e) const {
        if (e->created) jpeg_destroy_compress(&e->cinfo);
        std::free(e->dest.data);
        delete e;
    }
};

bool step_encode(Encoder* e, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height) {
    // A longjmp from any libjpeg call below returns here with 1; the Encoder is trivially
    // destructible, so no destructor is skipped.
    if (setjmp(e->err.jump)) return false;
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    e->dest.pub.init_destination = dest_init;
    e->dest.pub.empty_output_buffer = dest_grow;
    e->dest.pub.term_destination = dest_term;
    e->cinfo.dest = &e->dest.pub;
    e->cinfo.image_width = width;
    e->cinfo.image_height = height;
    e->cinfo.input_components = 3;
    e->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e->cinfo);
    // Standard tables scaled for the quality, clamped to baseline's 1..255.
    jpeg_set_quality(&e->cinfo, kQuality, TRUE);
    // Fixed Huffman tables, no restart markers, and a JFIF header with unit 0 and 1:1 density,
    // which records only the aspect ratio.
    e->cinfo.optimize_coding = FALSE;
    e->cinfo.restart_interval = 0;
    e->cinfo.restart_in_rows = 0;
    e->cinfo.write_JFIF_header = TRUE;
    e->cinfo.JFIF_major_version = 1;
    e->cinfo.JFIF_minor_version = 2;
    e->cinfo.density_unit = 0;
    e->cinfo.X_density = 1;
    e->cinfo.Y_density = 1;
    e->cinfo.write_Adobe_marker = FALSE;
    // Sampling 1x1 on every component gives 4:4:4, with no chroma subsampling.
    for (int i = 0; i < e->cinfo.num_components; ++i) {
        e->cinfo.comp_info[i].h_samp_factor = 1;
        e->cinfo.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&e->cinfo, TRUE);
    const std::size_t stride = std::size_t{width} * 3;
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        // Writes one row of width*3 bytes per call; the cast is needed because JSAMPROW points to
        // non-const samples.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t{e->cinfo.next_scanline} * stride);
        jpeg_write_scanlines(&e->cinfo, &row, 1);
    }
    jpeg_finish_compress(&e->cinfo);
    return true;
}

// libjpeg writes the tables before the frame header; the thumbnail layout puts
// the frame header first. Moves SOF0 in front of the DQT/DHT segments.
std::vector<std::uint8_t> frame_header_first(const unsigned char* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(size);
    // Input that is too short or lacks SOI, like a segment running past the end below, is returned
    // unchanged.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return {data, data + size};
    struct Segment {
        std::size_t at, len;
        std::uint8_t marker;
    };
    std::vector<Segment> segments;
    std::size_t p = 2;
    // Collects segments until SOS (FF DA) or a byte that is not FF; everything from there on is
    // copied as it stands at the end.
    while (p + 4 <= size && data[p] == 0xFF && data[p + 1] != 0xDA) {
        // The length field counts itself but not the marker, so a DQT with length 67 spans 69
        // bytes.
        const std::size_t len = 2 + ((std::size_t{data[p + 2]} << 8) | data[p + 3]);
        if (p + len > size) return {data, data + size};
        segments.push_back({p, len, data[p + 1]});
        p += len;
    }
    out.insert(out.end(), data, data + 2);
    auto emit = [&](auto keep) {
        for (const auto& s : segments)
            if (keep(s.marker)) out.insert(out.end(), data + s.at, data + s.at + s.len);
    };
    auto is_app = [](std::uint8_t m) { return m >= 0xE0 && m <= 0xEF; };
    // Written in this order: APPn, SOF0, DQT, DHT, then any other header segments in their
    // original order.
    emit(is_app);
    emit([](std::uint8_t m) { return m == 0xC0; });
    emit([](std::uint8_t m) { return m == 0xDB; });
    emit([](std::uint8_t m) { return m == 0xC4; });
    emit([&](std::uint8_t m) { return !is_app(m) && m != 0xC0 && m != 0xDB && m != 0xC4; });
    out.insert(out.end(), data + p, data + size);
    return out;
}

}  // namespace

// Rejects input that is not Rgb8, and pixel data shorter than sample_count(), so step_encode never
// reads past the vector.
std::expected<std::vector<std::uint8_t>, std::string> encode_thumbnail_jpeg(const Picture& rgb) {
    if (rgb.format != PixelFormat::Rgb8 || rgb.px8.size() < rgb.sample_count())
        return std::unexpected("the JPEG encoder needs 8-bit RGB pixels");
    std::unique_ptr<Encoder, EncoderDeleter> e(new Encoder{});
    // The error manager must be in place before jpeg_create_compress runs inside step_encode.
    e->cinfo.err = jpeg_std_error(&e->err.pub);
    e->err.pub.error_exit = on_error_exit;
    e->err.pub.emit_message = on_message;
    if (!step_encode(e.get(), rgb.px8.data(), rgb.width, rgb.height)) return std::unexpected(std::string(e->err.text));
    return frame_header_first(e->dest.data, e->dest.size);
}

}  // namespace mf
