#include "photos/fit.hpp"

#include <algorithm>
#include <cmath>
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

template <typename T, unsigned C>
void average(const std::vector<T>& src, std::uint32_t w, const std::vector<Span>& xs,
             const std::vector<Span>& ys, std::vector<T>& dst) {
    constexpr std::uint64_t kMax = sizeof(T) == 1 ? 0xff : 0xffff;
    const std::size_t out_w = xs.size();
    // Column sums of the current band of rows, then one pass over the windows.
    std::vector<std::uint64_t> col(std::size_t{w} * C);
    for (std::size_t oy = 0; oy < ys.size(); ++oy) {
        std::fill(col.begin(), col.end(), 0);
        for (std::uint32_t y = ys[oy].first; y < ys[oy].first + ys[oy].count; ++y) {
            const T* row = src.data() + std::size_t{y} * w * C;
            for (std::size_t i = 0; i < std::size_t{w} * C; ++i) col[i] += row[i];
        }
        T* out = dst.data() + oy * out_w * C;
        for (std::size_t ox = 0; ox < out_w; ++ox) {
            const std::uint64_t n = std::uint64_t{xs[ox].count} * ys[oy].count;
            for (unsigned c = 0; c < C; ++c) {
                std::uint64_t sum = 0;
                for (std::uint32_t x = xs[ox].first; x < xs[ox].first + xs[ox].count; ++x)
                    sum += col[std::size_t{x} * C + c];
                out[ox * C + c] = static_cast<T>(std::min((sum + n / 2) / n, kMax));
            }
        }
    }
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> fit_size(std::uint32_t w, std::uint32_t h) {
    const double ratio = std::min(double{kThumbMaxWidth} / w, double{kThumbMaxHeight} / h);
    auto side = [ratio](std::uint32_t v) {
        return static_cast<std::uint32_t>(std::max(1.0, std::round(v * ratio)));
    };
    return {side(w), side(h)};
}

Picture area_average(const Picture& in, std::uint32_t new_w, std::uint32_t new_h) {
    Picture out = make_picture(new_w, new_h, in.format);
    if (new_w == 0 || new_h == 0 || in.width == 0 || in.height == 0) return out;
    const auto xs = windows(in.width, new_w);
    const auto ys = windows(in.height, new_h);
    switch (in.format) {
        case PixelFormat::Gray8: average<std::uint8_t, 1>(in.px8, in.width, xs, ys, out.px8); break;
        case PixelFormat::GrayAlpha8: average<std::uint8_t, 2>(in.px8, in.width, xs, ys, out.px8); break;
        case PixelFormat::Rgb8: average<std::uint8_t, 3>(in.px8, in.width, xs, ys, out.px8); break;
        case PixelFormat::Rgba8: average<std::uint8_t, 4>(in.px8, in.width, xs, ys, out.px8); break;
        case PixelFormat::Gray16: average<std::uint16_t, 1>(in.px16, in.width, xs, ys, out.px16); break;
        case PixelFormat::GrayAlpha16: average<std::uint16_t, 2>(in.px16, in.width, xs, ys, out.px16); break;
        case PixelFormat::Rgb16: average<std::uint16_t, 3>(in.px16, in.width, xs, ys, out.px16); break;
        case PixelFormat::Rgba16: average<std::uint16_t, 4>(in.px16, in.width, xs, ys, out.px16); break;
    }
    return out;
}

Picture fit_thumbnail(const Picture& in) {
    const auto [w, h] = fit_size(in.width, in.height);
    return area_average(in, w, h);
}

}  // namespace mf
