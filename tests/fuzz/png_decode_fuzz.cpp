// The PNG pipeline on arbitrary bytes: decode, fit when wider than 480, convert
// to RGB. Beyond not crashing, leaking or hanging: a decoded picture holds
// exactly width x height x channels samples in the vector its depth uses.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "photos/convert.hpp"
#include "photos/decode_png.hpp"
#include "photos/fit.hpp"

#include "memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memory_file("png", data, size);
    if (fd < 0) return 0;
    auto picture = mf::decode_png(fd);
    ::close(fd);
    if (!picture) {
        if (picture.error().empty()) std::abort();
        return 0;
    }
    mf::Picture& p = *picture;
    const bool wide = mf::is_16bit(p.format);
    if ((wide ? p.px16.size() : p.px8.size()) != p.sample_count()) std::abort();
    if ((wide ? p.px8.size() : p.px16.size()) != 0) std::abort();
    if (std::uint64_t{p.width} * p.height > 4'000'000) return 0;
    if (p.width > mf::kThumbMaxWidth) p = mf::fit_thumbnail(p);
    const mf::Picture rgb = mf::to_rgb8(std::move(p));
    if (rgb.px8.size() != rgb.sample_count()) std::abort();
    return 0;
}
