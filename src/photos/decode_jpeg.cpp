#include "photos/decode_jpeg.hpp"

#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "base/os_error.hpp"

namespace mf {

namespace {

constexpr std::size_t kReadBuffer = 8192;
// Real files use a dozen scans at most; thousands of tiny scans over a large
// coefficient buffer would keep a worker busy for minutes.
constexpr int kMaxScans = 200;

// Everything libjpeg touches lives in this one block, reached from its C
// callbacks. Only trivially destructible members: the decoder steps longjmp.
struct Decoder {
    jpeg_decompress_struct cinfo;
    struct Error {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        char text[JMSG_LENGTH_MAX + 96];
        bool data_ran_out;
    } err;
    struct Source {
        jpeg_source_mgr pub;
        int fd;
        bool any_data;
        bool at_eof;
        JOCTET buffer[kReadBuffer];
    } src;
    jpeg_progress_mgr progress;
    bool created;
};

Decoder* decoder_of(j_common_ptr c) {
    return reinterpret_cast<Decoder*>(reinterpret_cast<char*>(c) - offsetof(Decoder, cinfo));
}

[[noreturn]] void fail_with_text(Decoder* d, const char* text) {
    std::snprintf(d->err.text, sizeof d->err.text, "%s", text);
    std::longjmp(d->err.jump, 1);
}

[[noreturn]] void on_error_exit(j_common_ptr c) {
    Decoder* d = decoder_of(c);
    (*c->err->format_message)(c, d->err.text);
    std::longjmp(d->err.jump, 1);
}

void on_message(j_common_ptr c, int level) {
    Decoder* d = decoder_of(c);
    // Image data that runs into the end of the image (the file's own marker, or
    // the one put in at the end of the file) means blocks are missing.
    if (level < 0 && c->err->msg_code == JWRN_HIT_MARKER &&
        reinterpret_cast<j_decompress_ptr>(c)->unread_marker == JPEG_EOI)
        d->err.data_ran_out = true;
    if (level < 0) c->err->num_warnings++;
}

void on_progress(j_common_ptr c) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(c);
    if (cinfo->input_scan_number > kMaxScans) fail_with_text(decoder_of(c), "JPEG has too many scans");
}

void src_init(j_decompress_ptr) {}

boolean src_fill(j_decompress_ptr cinfo) {
    Decoder* d = decoder_of(reinterpret_cast<j_common_ptr>(cinfo));
    ssize_t got;
    do {
        got = ::read(d->src.fd, d->src.buffer, kReadBuffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int e = errno;
        char text[sizeof d->err.text];
        {
            const std::string t = os_error_text(e);
            std::snprintf(text, sizeof text, "%s", t.c_str());
        }
        fail_with_text(d, text);
    }
    if (got == 0 && !d->src.any_data) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    if (got == 0) {
        // End of file: hand libjpeg an end-of-image marker, as it does itself.
        d->src.at_eof = true;
        d->src.buffer[0] = 0xFF;
        d->src.buffer[1] = JPEG_EOI;
        got = 2;
    }
    d->src.any_data = true;
    d->src.pub.next_input_byte = d->src.buffer;
    d->src.pub.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void src_skip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto& s = *cinfo->src;
    Decoder* d = decoder_of(reinterpret_cast<j_common_ptr>(cinfo));
    while (count > static_cast<long>(s.bytes_in_buffer)) {
        count -= static_cast<long>(s.bytes_in_buffer);
        (*s.fill_input_buffer)(cinfo);
        // Past the end there is only the end marker put in: leave it to be read.
        if (d->src.at_eof) return;
    }
    s.next_input_byte += count;
    s.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void src_term(j_decompress_ptr) {}

struct DecoderDeleter {
    void operator()(Decoder* d) const {
        if (d->created) jpeg_destroy_decompress(&d->cinfo);
        delete d;
    }
};
using DecoderPtr = std::unique_ptr<Decoder, DecoderDeleter>;

DecoderPtr new_decoder(int fd) {
    DecoderPtr d(new Decoder{});
    d->cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = on_error_exit;
    d->err.pub.emit_message = on_message;
    d->src.fd = fd;
    return d;
}

// --- the steps that call into libjpeg: each sets its own jump target ---

// 1: created and header read; 2: tables only; 0: error (text in err).
int step_read_header(Decoder* d) {
    if (setjmp(d->err.jump)) return 0;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->cinfo.err = &d->err.pub;
    d->cinfo.mem->max_memory_to_use = static_cast<long>(kMaxDecodedBytes);
    d->src.pub.init_source = src_init;
    d->src.pub.fill_input_buffer = src_fill;
    d->src.pub.skip_input_data = src_skip;
    d->src.pub.resync_to_restart = jpeg_resync_to_restart;
    d->src.pub.term_source = src_term;
    d->cinfo.src = &d->src.pub;
    d->progress.progress_monitor = on_progress;
    d->cinfo.progress = &d->progress;
    return jpeg_read_header(&d->cinfo, FALSE) == JPEG_HEADER_TABLES_ONLY ? 2 : 1;
}

bool step_calc_dimensions(Decoder* d, unsigned eighths, J_COLOR_SPACE out) {
    if (setjmp(d->err.jump)) return false;
    d->cinfo.scale_num = eighths;
    d->cinfo.scale_denom = 8;
    d->cinfo.out_color_space = out;
    jpeg_calc_output_dimensions(&d->cinfo);
    return true;
}

bool step_start(Decoder* d) {
    if (setjmp(d->err.jump)) return false;
    jpeg_start_decompress(&d->cinfo);
    return true;
}

// Reads up to `count` rows into rows[0..]; -1 on error, else the rows read.
int step_read_rows(Decoder* d, JSAMPROW* rows, unsigned count) {
    if (setjmp(d->err.jump)) return -1;
    return static_cast<int>(jpeg_read_scanlines(&d->cinfo, rows, count));
}

std::string error_text(const Decoder& d) { return d.err.text; }

bool is_cmyk(const jpeg_decompress_struct& c) {
    return c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
}

// Coefficient memory a multi-scan file needs for the whole image.
std::size_t coefficient_bytes(const jpeg_decompress_struct& c) {
    std::size_t total = 0;
    const std::uint64_t mcu_w = static_cast<std::uint64_t>(c.max_h_samp_factor) * 8;
    const std::uint64_t mcu_h = static_cast<std::uint64_t>(c.max_v_samp_factor) * 8;
    for (int i = 0; i < c.num_components; ++i) {
        const auto& comp = c.comp_info[i];
        const std::uint64_t bw = (c.image_width + mcu_w - 1) / mcu_w * comp.h_samp_factor;
        const std::uint64_t bh = (c.image_height + mcu_h - 1) / mcu_h * comp.v_samp_factor;
        const std::size_t b = decoded_bytes(bw, bh, sizeof(JBLOCK));
        if (b > kMaxDecodedBytes) return b;
        total += b;
    }
    return total;
}

// Charges what decoding at the output size will take to `hold`, if any.
std::expected<void, std::string> charge(BudgetHold* hold, const jpeg_decompress_struct& c, unsigned channels) {
    if (!hold) return {};
    const std::size_t coefficients = c.progressive_mode ? coefficient_bytes(c) : 0;
    return hold->charge(decoded_bytes(c.output_width, c.output_height, channels) + coefficients);
}

std::string too_large(std::uint64_t w, std::uint64_t h) {
    return "image too large to decode: " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
}

// Reads every output row into `pixels` (stride `row_bytes`), stopping as soon
// as the image data is found to end early; answers whether it did. The buffer
// grows with the rows read, so a header that promises a huge picture costs
// memory only for the rows that really come.
std::expected<bool, std::string> read_all_rows(Decoder& d, std::vector<std::uint8_t>& pixels, std::size_t row_bytes) {
    auto& c = d.cinfo;
    pixels.clear();
    pixels.reserve(row_bytes * c.output_height);
    JSAMPROW rows[16];
    while (c.output_scanline < c.output_height && !d.err.data_ran_out) {
        const unsigned want = std::min<unsigned>(16, c.output_height - c.output_scanline);
        const std::size_t first = c.output_scanline;
        pixels.resize((first + want) * row_bytes);
        for (unsigned i = 0; i < want; ++i) rows[i] = pixels.data() + (first + i) * row_bytes;
        const int got = step_read_rows(&d, rows, want);
        if (got < 0) return std::unexpected(error_text(d));
        pixels.resize(std::size_t{c.output_scanline} * row_bytes);
        if (got == 0) break;  // no progress: the caller finds the rows missing
    }
    return d.err.data_ran_out;
}

std::string truncated_message(Decoder& d) {
    d.err.pub.msg_code = JWRN_JPEG_EOF;
    char text[JMSG_LENGTH_MAX];
    (*d.err.pub.format_message)(reinterpret_cast<j_common_ptr>(&d.cinfo), text);
    return text;
}

inline std::uint8_t div255(unsigned v) { return static_cast<std::uint8_t>((v + 127) / 255); }

}  // namespace

unsigned jpeg_scale_eighths(std::uint32_t width, std::uint32_t height) {
    for (unsigned s : {1u, 2u, 4u}) {
        const std::uint64_t w = (std::uint64_t{width} * s + 7) / 8;
        const std::uint64_t h = (std::uint64_t{height} * s + 7) / 8;
        if (w >= 480 || h >= 480) return s;
    }
    return 8;
}

std::expected<ScaledJpeg, std::string> decode_jpeg_scaled(int fd, std::vector<std::uint8_t> storage, BudgetHold* hold) {
    DecoderPtr d = new_decoder(fd);
    const int header = step_read_header(d.get());
    if (header == 0) return std::unexpected(error_text(*d));
    if (header == 2) return std::unexpected(kJpegNoHeader);
    if (is_cmyk(d->cinfo)) return ScaledJpeg{{}, true};
    const bool grey = d->cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const unsigned eighths = jpeg_scale_eighths(d->cinfo.image_width, d->cinfo.image_height);
    if (!step_calc_dimensions(d.get(), eighths, grey ? JCS_GRAYSCALE : JCS_RGB)) return std::unexpected(error_text(*d));
    const auto& c = d->cinfo;
    const unsigned channels = grey ? 1 : 3;
    if (decoded_bytes(c.output_width, c.output_height, channels) > kMaxDecodedBytes ||
        (c.progressive_mode && coefficient_bytes(c) > kMaxDecodedBytes))
        return std::unexpected(too_large(c.image_width, c.image_height));
    if (auto charged = charge(hold, c, channels); !charged) return std::unexpected(charged.error());
    if (!step_start(d.get())) return std::unexpected(error_text(*d));
    if (c.output_components != static_cast<int>(channels)) return std::unexpected(kJpegUnreadable);

    ScaledJpeg out;
    out.picture.px8 = std::move(storage);
    out.picture.width = c.output_width;
    out.picture.height = c.output_height;
    out.picture.format = grey ? PixelFormat::Gray8 : PixelFormat::Rgb8;
    auto truncated = read_all_rows(*d, out.picture.px8, std::size_t{c.output_width} * channels);
    if (!truncated) return std::unexpected(truncated.error());
    // The data ended before the last rows: fewer decoded bytes than the picture holds.
    if (*truncated || out.picture.px8.size() < out.picture.sample_count()) return std::unexpected(kJpegUnreadable);
    return out;
}

std::expected<Picture, std::string> decode_jpeg_full(int fd, BudgetHold* hold) {
    DecoderPtr d = new_decoder(fd);
    const int header = step_read_header(d.get());
    if (header == 0) return std::unexpected(error_text(*d));
    if (header == 2) return std::unexpected(kJpegNoHeader);
    const auto& c = d->cinfo;
    const bool cmyk = is_cmyk(c);
    const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
    const J_COLOR_SPACE out_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    if (!step_calc_dimensions(d.get(), 8, out_space)) return std::unexpected(error_text(*d));
    if (decoded_bytes(c.output_width, c.output_height, grey ? 1 : 3) > kMaxDecodedBytes ||
        (c.progressive_mode && coefficient_bytes(c) > kMaxDecodedBytes))
        return std::unexpected(too_large(c.image_width, c.image_height));
    if (auto charged = charge(hold, c, cmyk ? 4 : grey ? 1 : 3); !charged) return std::unexpected(charged.error());
    if (!step_start(d.get())) return std::unexpected(error_text(*d));

    if (!cmyk) {
        if (c.output_components != (grey ? 1 : 3)) return std::unexpected(kJpegUnreadable);
        Picture pic;
        pic.width = c.output_width;
        pic.height = c.output_height;
        pic.format = grey ? PixelFormat::Gray8 : PixelFormat::Rgb8;
        auto truncated = read_all_rows(*d, pic.px8, std::size_t{c.output_width} * (grey ? 1 : 3));
        if (!truncated) return std::unexpected(truncated.error());
        if (*truncated || pic.px8.size() < pic.sample_count()) return std::unexpected(truncated_message(*d));
        return pic;
    }

    if (c.output_components != 4) return std::unexpected(kJpegUnreadable);
    Picture pic;
    pic.width = c.output_width;
    pic.height = c.output_height;
    pic.format = PixelFormat::Rgb8;
    const std::size_t row_bytes = std::size_t{c.output_width} * 3;
    pic.px8.reserve(row_bytes * c.output_height);  // pages are only taken as rows come
    // Adobe applications store CMYK inverted (0 = full ink) and say so with
    // their APP14 marker; other writers store plain CMYK.
    const bool inverted = c.saw_Adobe_marker;
    std::vector<std::uint8_t> line(std::size_t{c.output_width} * 4);
    while (c.output_scanline < c.output_height && !d->err.data_ran_out) {
        const std::uint32_t y = c.output_scanline;
        JSAMPROW row = line.data();
        const int got = step_read_rows(d.get(), &row, 1);
        if (got < 0) return std::unexpected(error_text(*d));
        if (got == 0) break;
        pic.px8.resize(std::size_t{y + 1} * row_bytes);
        std::uint8_t* dst = pic.px8.data() + std::size_t{y} * row_bytes;
        for (std::size_t x = 0; x < c.output_width; ++x) {
            const std::uint8_t* s = &line[x * 4];
            const unsigned k = inverted ? s[3] : 255u - s[3];
            for (int ch = 0; ch < 3; ++ch) {
                const unsigned v = inverted ? s[ch] : 255u - s[ch];
                dst[x * 3 + ch] = div255(v * k);
            }
        }
    }
    if (d->err.data_ran_out || pic.px8.size() < pic.sample_count()) return std::unexpected(truncated_message(*d));
    return pic;
}

}  // namespace mf
