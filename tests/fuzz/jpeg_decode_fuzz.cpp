// The thumbnail pipeline for JPEG data: the scaled decode, then (for CMYK) the
// full-size decode, turning, fitting, conversion and encoding. Beyond not
// crashing, leaking or hanging: a decoded picture holds exactly its
// width x height x channels samples at the size the scale rule gives, and
// every error carries a text.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "photos/convert.hpp"
#include "photos/decode_jpeg.hpp"
#include "photos/encode_jpeg.hpp"
#include "photos/fit.hpp"
#include "photos/orient.hpp"

#include "memory_file.hpp"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void check_picture(const mf::Picture& p) {
    require(p.width > 0 && p.height > 0);
    require(p.px8.size() == p.sample_count());
    require(p.px16.empty());
}

void finish(mf::Picture p, std::uint16_t orientation) {
    // Keep the pixel work small: fuzz inputs can claim large sizes.
    if (std::uint64_t{p.width} * p.height > 4'000'000) return;
    p = mf::apply_exif_orientation(std::move(p), orientation);
    if (p.width > mf::kThumbMaxWidth) p = mf::fit_thumbnail(p);
    p = mf::to_rgb8(std::move(p));
    auto encoded = mf::encode_thumbnail_jpeg(p);
    require(encoded.has_value() || !encoded.error().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memory_file("jpeg", data, size);
    if (fd < 0) return 0;
    auto scaled = mf::decode_jpeg_scaled(fd);
    const std::uint16_t orientation = size ? static_cast<std::uint16_t>(data[size - 1] % 10) : 1;
    if (!scaled) {
        require(!scaled.error().empty());
    } else if (scaled->needs_full_decode) {
        ::lseek(fd, 0, SEEK_SET);
        auto full = mf::decode_jpeg_full(fd);
        if (full) {
            check_picture(*full);
            require(full->format == mf::PixelFormat::Rgb8);
            finish(std::move(*full), orientation);
        } else {
            require(!full.error().empty());
        }
    } else {
        check_picture(scaled->picture);
        finish(std::move(scaled->picture), orientation);
    }
    ::close(fd);
    return 0;
}
