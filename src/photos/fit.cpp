#include "photos/fit.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace mf {

namespace {

struct Span {
    std::uint32_t first, count;
};

// Source windows along one axis: out index i covers ceil(i r) .. ceil((i+1) r) - 1,
// with r = n / out_n in single precision, bounds kept within 0 .. n-1.
std::vector<Span> windows(std::uint32_t n, std::uint32_t out_n) {
    const float r = static_cast<float>(n) / static_cast<float>(out_n);
    std::vector<Span> spans(out_n);
    const std::int64_t last = std::int64_t{n} - 1;
    for (std::uint32_t i = 0; i < out_n; ++i) {
        auto a = static_cast<std::int64_t>(std::ceil(static_cast<float>(i) * r));
        auto b = static_cast<std::int64_t>(std::ceil(static_cast<float>(i + 1) * r)) - 1;
        a = std::clamp<std::int64_t>(a, 0, last);
        b = std::clamp<std::int64_t>(b, a, last);
        spans[i] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b - a + 1)};
    }
    return spans;
}

// One pass over the source rows: each row is reduced across (window sums per
// output column), and the reduced rows of a band are added up.
// With `transposed`, output pixel (i, j) is stored at (j, i) of a picture
// ys.size() wide: a quarter-turned fit needs no separate turning pass.
template <typename T, unsigned C>
void average(const std::vector<T>& src, std::uint32_t w, const std::vector<Span>& xs, const std::vector<Span>& ys,
             std::vector<T>& dst, bool transposed) {
    // 8-bit sums fit 32 bits for any window a picture within the decode limit has.
    using Sum = std::conditional_t<sizeof(T) == 1, std::uint32_t, std::uint64_t>;
    constexpr std::uint64_t kMax = sizeof(T) == 1 ? 0xff : 0xffff;
    const std::size_t out_w = xs.size();
    std::vector<Sum> band(out_w * C);
    for (std::size_t oy = 0; oy < ys.size(); ++oy) {
        std::fill(band.begin(), band.end(), Sum{0});
        for (std::uint32_t y = ys[oy].first; y < ys[oy].first + ys[oy].count; ++y) {
            const T* row = src.data() + std::size_t{y} * w * C;
            Sum* acc = band.data();
            for (std::size_t ox = 0; ox < out_w; ++ox, acc += C) {
                const T* px = row + std::size_t{xs[ox].first} * C;
                Sum s[C] = {};
                for (std::uint32_t k = 0; k < xs[ox].count; ++k, px += C)
                    for (unsigned c = 0; c < C; ++c) s[c] += px[c];
                for (unsigned c = 0; c < C; ++c) acc[c] += s[c];
            }
        }
        const std::size_t out_h = ys.size();
        for (std::size_t ox = 0; ox < out_w; ++ox) {
            T* out = transposed ? dst.data() + (ox * out_h + oy) * C : dst.data() + (oy * out_w + ox) * C;
            const std::uint64_t n = std::uint64_t{xs[ox].count} * ys[oy].count;
            const double dn = static_cast<double>(n);
            const std::uint64_t half = n / 2;  // rounds the mean to the nearest integer
            for (unsigned c = 0; c < C; ++c) {
                // (sum + n/2) / n. The quotient of two integers below 2^53 lies at
                // least 1/(sum) away from the next integer, so the double
                // division floors exactly, and costs far less than a 64-bit divide.
                const auto q = static_cast<std::uint64_t>(static_cast<double>(band[ox * C + c] + half) / dn);
                out[c] = static_cast<T>(std::min(q, kMax));
            }
        }
    }
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> fit_size(std::uint32_t w, std::uint32_t h) {
    const double ratio = std::min(double{kThumbMaxWidth} / w, double{kThumbMaxHeight} / h);
    auto side = [ratio](std::uint32_t v) { return static_cast<std::uint32_t>(std::max(1.0, std::round(v * ratio))); };
    return {side(w), side(h)};
}

namespace {

// The mean of the source rectangle xs[i] x ys[j] for each output pixel (i, j),
// stored at (j, i) when `transposed`.
Picture average_spans(const Picture& in, const std::vector<Span>& xs, const std::vector<Span>& ys,
                      bool transposed = false) {
    const auto nx = static_cast<std::uint32_t>(xs.size()), ny = static_cast<std::uint32_t>(ys.size());
    Picture out = transposed ? make_picture(ny, nx, in.format) : make_picture(nx, ny, in.format);
    switch (in.format) {
        case PixelFormat::Gray8: average<std::uint8_t, 1>(in.px8, in.width, xs, ys, out.px8, transposed); break;
        case PixelFormat::GrayAlpha8: average<std::uint8_t, 2>(in.px8, in.width, xs, ys, out.px8, transposed); break;
        case PixelFormat::Rgb8: average<std::uint8_t, 3>(in.px8, in.width, xs, ys, out.px8, transposed); break;
        case PixelFormat::Rgba8: average<std::uint8_t, 4>(in.px8, in.width, xs, ys, out.px8, transposed); break;
        case PixelFormat::Gray16: average<std::uint16_t, 1>(in.px16, in.width, xs, ys, out.px16, transposed); break;
        case PixelFormat::GrayAlpha16:
            average<std::uint16_t, 2>(in.px16, in.width, xs, ys, out.px16, transposed);
            break;
        case PixelFormat::Rgb16: average<std::uint16_t, 3>(in.px16, in.width, xs, ys, out.px16, transposed); break;
        case PixelFormat::Rgba16: average<std::uint16_t, 4>(in.px16, in.width, xs, ys, out.px16, transposed); break;
    }
    return out;
}

// Spans along a source axis of length n, read from the far end when mirrored.
std::vector<Span> mirrored(std::vector<Span> spans, std::uint32_t n, bool mirror) {
    if (mirror)
        for (auto& s : spans) s.first = n - (s.first + s.count);
    return spans;
}

}  // namespace

Picture area_average(const Picture& in, std::uint32_t new_w, std::uint32_t new_h) {
    if (new_w == 0 || new_h == 0 || in.width == 0 || in.height == 0) return make_picture(new_w, new_h, in.format);
    return average_spans(in, windows(in.width, new_w), windows(in.height, new_h));
}

Picture fit_thumbnail(const Picture& in) {
    const auto [w, h] = fit_size(in.width, in.height);
    return area_average(in, w, h);
}

Picture fit_thumbnail_oriented(const Picture& in, std::uint16_t orientation) {
    if (orientation < 2 || orientation > 8) return fit_thumbnail(in);
    // Where the upright picture's axes come from: a quarter turn (5 to 8) takes
    // upright columns from source rows; some values read an axis backwards.
    struct Rule {
        bool swap, mirror_sx, mirror_sy;
    };
    static constexpr Rule kRules[9] = {
        {},
        {},
        {false, true, false},
        {false, true, true},
        {false, false, true},
        {true, false, false},
        {true, false, true},
        {true, true, true},
        {true, true, false},
    };
    const Rule r = kRules[orientation];
    const std::uint32_t up_w = r.swap ? in.height : in.width;
    const std::uint32_t up_h = r.swap ? in.width : in.height;
    const auto [new_w, new_h] = fit_size(up_w, up_h);
    // Windows in upright coordinates, exactly as fitting the turned picture would take them.
    const auto xs = windows(up_w, new_w);
    const auto ys = windows(up_h, new_h);
    if (!r.swap) return average_spans(in, mirrored(xs, in.width, r.mirror_sx), mirrored(ys, in.height, r.mirror_sy));
    // Source columns follow upright rows and the other way round: the averages
    // are stored transposed.
    return average_spans(in, mirrored(ys, in.width, r.mirror_sx), mirrored(xs, in.height, r.mirror_sy), true);
}

}  // namespace mf
