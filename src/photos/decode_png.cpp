/*
 * Decodes a PNG from an open descriptor into a Picture with 8- or 16-bit samples per channel.
 * decode_png creates a Reader holding libpng's structures and an 8 KiB buffer, and reads and
 * normalises the header in step_read_info. It then checks the size limits, charges the budget
 * hold, and reads the pixels either whole (interlaced) or 32 rows at a time. The libpng calls that
 * read run inside step_ functions, whose setjmp catches the longjmp from on_error after it copies
 * the message into Reader::text.
 */
#include "photos/decode_png.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "base/os_error.hpp"

namespace mf {

namespace {

// Bytes fetched per read() call. on_read serves libpng from this buffer.
constexpr std::size_t kReadBuffer = 8192;
// Largest width or height accepted. libpng fails png_read_info for a larger header.
constexpr png_uint_32 kMaxSide = 1000000;
// Largest allocation libpng may make for a single chunk.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Cap on the number of ancillary chunks libpng caches.
constexpr png_uint_32 kMaxAncillaryChunks = 1000;

// Reached from libpng's C callbacks; trivially destructible (the steps longjmp).
struct Reader {
    png_structp png;
    png_infop info;
    int fd;
    // pos..len is the unread part of buffer. Both start at 0, so the first on_read refills.
    std::size_t pos, len;
    unsigned char buffer[kReadBuffer];
    // The last error message, written by on_error before it jumps.
    char text[256];
};

// libpng needs an error handler that does not return. This one jumps back to the active step's
// setjmp.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* r = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(r->text, sizeof r->text, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

// Warnings are dropped, and only errors stop decoding.
void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    while (count > 0) {
        // The buffer is empty, so it is refilled with one read(), retried when a signal interrupts
        // it.
        if (r->pos == r->len) {
            ssize_t got;
            do {
                got = ::read(r->fd, r->buffer, kReadBuffer);
            } while (got < 0 && errno == EINTR);
            if (got < 0) {
                const int e = errno;
                char text[sizeof r->text];
                {
                    const std::string t = os_error_text(e);
                    std::snprintf(text, sizeof text, "%s", t.c_str());
                }
                png_error(png, text);
            }
            // libpng wants more bytes than the file holds, so the data is cut short.
            if (got == 0) png_error(png, "unexpected end of PNG data");
            r->pos = 0;
            r->len = static_cast<std::size_t>(got);
        }
        // Copies what the buffer has, up to the request. A large request spans several refills.
        const std::size_t n = std::min(count, r->len - r->pos);
        std::memcpy(out, r->buffer + r->pos, n);
        r->pos += n;
        out += n;
        count -= n;
    }
}

struct ReaderDeleter {
    void operator()(Reader* r) const {
        // info is passed only if it was created. A null png means creation failed and only the
        // Reader is freed.
        if (r->png) png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
        delete r;
    }
};

// The output shape after libpng's transformations, plus the raw size for the interlace check.
struct Layout {
    png_uint_32 width, height;
    int channels, bit_depth;
    bool interlaced;
    std::uint64_t raw_bits;  // the pixels' bits as stored, before any expansion
};

// Deflate cannot expand data more than 1032 times, so the compressed stream
// within a file of `file_bytes` can never describe more raw bits than this.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

bool step_read_info(Reader* r, Layout* out) {
    // setjmp must sit in a frame that is still live when on_error jumps, so each step sets its
    // own.
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_set_read_fn(r->png, r, on_read);
    // Limits on side length, chunk count and chunk size take effect before the header is parsed.
    png_set_user_limits(r->png, kMaxSide, kMaxSide);
    png_set_chunk_cache_max(r->png, kMaxAncillaryChunks);
    png_set_chunk_malloc_max(r->png, kMaxChunkBytes);
    png_read_info(r->png, r->info);
    // Taken before expansion, so it counts bits as stored: a 1000 x 1000 palette image is
    // 8,000,000 bits, not the 24,000,000 of its RGB form.
    out->raw_bits = std::uint64_t{png_get_image_width(r->png, r->info)} * png_get_image_height(r->png, r->info) *
                    png_get_bit_depth(r->png, r->info) * png_get_channels(r->png, r->info);
    // Turns palettes into RGB, grey below 8 bits into 8 bits, and tRNS into alpha, so only depths
    // 8 and 16 remain.
    png_set_expand(r->png);
    // 16-bit samples are stored big-endian in the file. Swapping reverses each pair of bytes
    // before they land in the 16-bit buffer.
    if (png_get_bit_depth(r->png, r->info) == 16) png_set_swap(r->png);
    // Returns the number of passes: 7 for Adam7, 1 otherwise.
    out->interlaced = png_set_interlace_handling(r->png) > 1;
    // Applies the transformations so the getters below report the output layout.
    png_read_update_info(r->png, r->info);
    out->width = png_get_image_width(r->png, r->info);
    out->height = png_get_image_height(r->png, r->info);
    out->channels = png_get_channels(r->png, r->info);
    out->bit_depth = png_get_bit_depth(r->png, r->info);
    return true;
}

bool step_read_image(Reader* r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_read_image(r->png, rows);
    return true;
}

bool step_read_rows(Reader* r, png_bytepp rows, png_uint_32 count) {
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_read_rows(r->png, rows, nullptr, count);
    return true;
}

}  // namespace

std::expected<Picture, std::string> decode_png(int fd, BudgetHold* hold) {
    // Value-initialised, so png and info start null for the deleter and pos and len start at 0.
    std::unique_ptr<Reader, ReaderDeleter> r(new Reader{});
    r->fd = fd;
    // The Reader serves as the error pointer for on_error, and step_read_info also sets it as the
    // io pointer for on_read.
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.get(), on_error, on_warning);
    if (!r->png) return std::unexpected("out of memory for the PNG decoder");
    r->info = png_create_info_struct(r->png);
    if (!r->info) return std::unexpected("out of memory for the PNG decoder");

    Layout layout{};
    if (!step_read_info(r.get(), &layout)) return std::unexpected(std::string(r->text));
    PixelFormat format;
    const bool wide = layout.bit_depth == 16;
    // After expansion the channel count gives the layout: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
    switch (layout.channels) {
        case 1: format = wide ? PixelFormat::Gray16 : PixelFormat::Gray8; break;
        case 2: format = wide ? PixelFormat::GrayAlpha16 : PixelFormat::GrayAlpha8; break;
        case 3: format = wide ? PixelFormat::Rgb16 : PixelFormat::Rgb8; break;
        case 4: format = wide ? PixelFormat::Rgba16 : PixelFormat::Rgba8; break;
        default: return std::unexpected("unsupported PNG layout");
    }
    if (layout.bit_depth != 8 && layout.bit_depth != 16) return std::unexpected("unsupported PNG bit depth");
    const unsigned pixel_bytes = layout.channels * (wide ? 2 : 1);
    // Refused by decoded size before any pixel allocation or budget charge.
    if (decoded_bytes(layout.width, layout.height, pixel_bytes) > kMaxDecodedBytes)
        return std::unexpected("image too large to decode: " + std::to_string(layout.width) + " x " +
                               std::to_string(layout.height) + " pixels");

    // An interlaced picture is allocated whole before its data is read, so a
    // tiny file must not get there: refuse one whose data cannot fill it.
    // (Row by row, memory only grows with the data that comes.)
    struct stat st {};
    // A 1,000-byte file allows 1,000 x 1,032 x 8 = 8,256,000 bits. That is enough for a 1000 x
    // 1000 8-bit grey picture (8,000,000 bits) but not for a 16-bit one. The check is skipped when
    // fstat fails or the file is not regular.
    if (layout.interlaced && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) * kMaxDeflateRatio * 8 < layout.raw_bits)
        return std::unexpected("PNG data too short for a " + std::to_string(layout.width) + " x " +
                               std::to_string(layout.height) + " pixel picture");
    // Charged after the size checks and before the pixels are allocated. The charge may block
    // until other jobs release memory.
    if (hold) {
        if (auto charged = hold->charge(decoded_bytes(layout.width, layout.height, pixel_bytes)); !charged)
            return std::unexpected(charged.error());
    }

    const std::size_t stride = std::size_t{layout.width} * pixel_bytes;
    if (layout.interlaced) {
        // The passes revisit every row: the whole picture is needed at once.
        Picture pic = make_picture(layout.width, layout.height, format);
        // libpng writes bytes, so 16-bit pixels go into px16 through a byte pointer.
        auto* base = wide ? reinterpret_cast<png_bytep>(pic.px16.data()) : pic.px8.data();
        std::vector<png_bytep> rows(layout.height);
        // Every row pointer is set before reading, since any pass may write any row.
        for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = base + y * stride;
        if (!step_read_image(r.get(), rows.data())) return std::unexpected(std::string(r->text));
        return pic;
    }
    // Row by row, the buffer growing with the rows read: a header that promises
    // a large picture costs memory only for the data that really comes.
    Picture pic;
    pic.width = layout.width;
    pic.height = layout.height;
    pic.format = format;
    // Counted in samples, not bytes: the vectors are sized in elements, while the row pointers use
    // the byte stride.
    const std::size_t samples_per_row = std::size_t{layout.width} * layout.channels;
    if (wide)
        pic.px16.reserve(samples_per_row * layout.height);
    else
        pic.px8.reserve(samples_per_row * layout.height);
    png_bytep rows[32];
    for (png_uint_32 y = 0; y < layout.height;) {
        // At most 32 rows per call, and the last batch takes what remains: 70 rows are read as 32,
        // 32 and 6.
        const png_uint_32 n = std::min<png_uint_32>(32, layout.height - y);
        png_bytep base;
        if (wide) {
            pic.px16.resize((y + n) * samples_per_row);
            // base is taken again after each resize, because a resize may move the vector's data.
            base = reinterpret_cast<png_bytep>(pic.px16.data());
        } else {
            pic.px8.resize((y + n) * samples_per_row);
            base = pic.px8.data();
        }
        for (png_uint_32 i = 0; i < n; ++i) rows[i] = base + (std::size_t{y} + i) * stride;
        // A file that ends early fails here through on_read's end-of-data error, and the rows read
        // so far are dropped.
        if (!step_read_rows(r.get(), rows, n)) return std::unexpected(std::string(r->text));
        y += n;
    }
    return pic;
}

}  // namespace mf
