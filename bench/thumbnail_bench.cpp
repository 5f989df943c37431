// Thumbnail cache misses and hits on a 24-megapixel camera-like JPEG (6000 x
// 4000, quality 92, sensor noise, 4:2:2), upright and with EXIF orientation 6.
// bench/thumbnails.sh runs it pinned to one core beside vipsthumbnail,
// ImageMagick and djpeg and prints the ratios.
//
// Extra modes (before the Google Benchmark flags):
//   thumbnail_bench --make-reference <dir>     writes ref.jpg and ref-6.jpg
//   thumbnail_bench --make-photos <dir> <n>     writes n distinct photos like it, photo-01.jpg ...
//   thumbnail_bench --batch <threads> <thumb-dir> <photo>...
//                                               those thumbnails on that many threads, prints ms
//   thumbnail_bench --one-miss <photo>          one miss, prints peak RSS in KiB
//   thumbnail_bench --throughput <photo> <threads> <photos>
//                                               misses on that many threads, prints photos/s
// The benchmarks read MF_REFERENCE_DIR (default: a folder under /tmp they fill).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "photos/decode_jpeg.hpp"
#include "photos/make_thumbnail.hpp"

namespace {

namespace fs = std::filesystem;

// --- the reference photo ---

struct Rng {
    std::uint64_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 16);
    }
    // Roughly normal, mean 0, standard deviation 1 (sum of four uniforms).
    float normal() {
        const std::uint32_t a = next(), b = next();
        const float sum = float(a & 0xffff) + float(a >> 16) + float(b & 0xffff) + float(b >> 16);
        return (sum / 65535.0f - 2.0f) * 1.732f;
    }
};

// A scene (sky gradient, soft shapes, fine texture) plus luminance and chroma
// noise of a camera at moderate ISO. `variant` 0 is the reference photo; the
// others shift the shapes and the subject, like the next frames of a shoot.
void scene_row(std::uint32_t y, std::uint32_t w, std::uint32_t h, Rng& rng, unsigned variant, std::uint8_t* out) {
    const float fy = float(y) / h;
    const float phase = 0.7f * float(variant);
    const float cx = 0.55f + 0.02f * float(variant % 7) - 0.06f;
    for (std::uint32_t x = 0; x < w; ++x) {
        const float fx = float(x) / w;
        float r = 70 + 120 * fy + 30 * std::sin(fx * 9.0f + phase);
        float g = 90 + 80 * fy + 25 * std::cos(fy * 7.0f + fx * 3.0f + phase);
        float b = 170 - 90 * fy + 20 * std::sin((fx + fy) * 5.0f + phase);
        const float dx = fx - (variant == 0 ? 0.55f : cx), dy = fy - 0.5f;
        if (dx * dx * 2.25f + dy * dy < 0.05f) {
            r = 200 - 60 * fy;
            g = 150;
            b = 120;
        }  // a face-like disc
        const float texture = 12 * std::sin(x * 0.21f) * std::sin(y * 0.17f);
        const float luma_noise = 4.5f * rng.normal();
        r += texture + luma_noise + 2.0f * rng.normal();
        g += texture + luma_noise + 2.0f * rng.normal();
        b += texture + luma_noise + 2.0f * rng.normal();
        out[x * 3] = static_cast<std::uint8_t>(std::clamp(r, 0.0f, 255.0f));
        out[x * 3 + 1] = static_cast<std::uint8_t>(std::clamp(g, 0.0f, 255.0f));
        out[x * 3 + 2] = static_cast<std::uint8_t>(std::clamp(b, 0.0f, 255.0f));
    }
}

std::vector<std::uint8_t> camera_exif(std::uint16_t orientation) {
    // "Exif\0\0", big-endian TIFF, IFD0: Make, Model, Orientation.
    std::vector<std::uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3};
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        const std::uint8_t e[12] = {std::uint8_t(tag >> 8),    std::uint8_t(tag),         std::uint8_t(type >> 8),
                                    std::uint8_t(type),        std::uint8_t(count >> 24), std::uint8_t(count >> 16),
                                    std::uint8_t(count >> 8),  std::uint8_t(count),       std::uint8_t(value >> 24),
                                    std::uint8_t(value >> 16), std::uint8_t(value >> 8),  std::uint8_t(value)};
        b.insert(b.end(), e, e + 12);
    };
    entry(0x010F, 2, 4, 0x4D465300);  // "MFS"
    entry(0x0110, 2, 4, 0x5A330000);  // "Z3"
    entry(0x0112, 3, 1, std::uint32_t{orientation} << 16);
    b.insert(b.end(), {0, 0, 0, 0});
    b.insert(b.end(), 40'000, 0);  // space a camera uses for maker notes and a preview
    return b;
}

struct JpegErr {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1); }

bool encode_reference(jpeg_compress_struct* c, JpegErr* err, FILE* f, std::uint16_t orientation, unsigned variant) {
    if (setjmp(err->jump)) return false;
    constexpr std::uint32_t kW = 6000, kH = 4000;
    jpeg_create_compress(c);
    jpeg_stdio_dest(c, f);
    c->image_width = kW;
    c->image_height = kH;
    c->input_components = 3;
    c->in_color_space = JCS_RGB;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, 92, TRUE);
    c->comp_info[0].h_samp_factor = 2;  // 4:2:2, as many cameras write
    c->comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(c, TRUE);
    const auto exif = camera_exif(orientation);
    jpeg_write_marker(c, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    std::vector<std::uint8_t> row(kW * 3);
    Rng rng{0x9E3779B97F4A7C15ULL ^ (std::uint64_t{variant} << 32)};
    for (std::uint32_t y = 0; y < kH; ++y) {
        scene_row(y, kW, kH, rng, variant, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(c, &r, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

void make_reference(const std::string& path, std::uint16_t orientation, unsigned variant = 0) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    jpeg_compress_struct c{};
    JpegErr err{};
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpeg_fail;
    const bool ok = encode_reference(&c, &err, f, orientation, variant);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "reference photo encoding failed\n");
        std::exit(1);
    }
}

std::string reference_dir() {
    if (const char* d = std::getenv("MF_REFERENCE_DIR")) return d;
    const std::string dir = "/tmp/mf-thumbnail-bench";
    fs::create_directories(dir);
    if (!fs::exists(dir + "/ref.jpg")) make_reference(dir + "/ref.jpg", 1);
    if (!fs::exists(dir + "/ref-6.jpg")) make_reference(dir + "/ref-6.jpg", 6);
    return dir;
}

std::string fresh_folder(const char* tag) {
    const std::string dir = "/tmp/mf-thumbnail-bench-out-" + std::to_string(::getpid()) + "-" + tag;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// --- benchmarks ---

void miss(benchmark::State& state, const char* file) {
    const std::string photo = reference_dir() + "/" + file;
    const std::string out = fresh_folder(file);
    for (auto _ : state) {
        auto thumb = mf::make_thumbnail(photo, out);
        if (!thumb) {
            state.SkipWithError(thumb.error().c_str());
            break;
        }
        state.PauseTiming();
        fs::remove(*thumb);
        state.ResumeTiming();
    }
    fs::remove_all(out);
}

void BM_MissUpright(benchmark::State& state) { miss(state, "ref.jpg"); }
void BM_MissOrientation6(benchmark::State& state) { miss(state, "ref-6.jpg"); }

void BM_Hit(benchmark::State& state) {
    const std::string photo = reference_dir() + "/ref.jpg";
    const std::string out = fresh_folder("hit");
    if (!mf::make_thumbnail(photo, out)) {
        state.SkipWithError("miss failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(mf::make_thumbnail(photo, out));
    fs::remove_all(out);
}

// The decode alone, for the share of the rest of the job.
void BM_DecodeEighth(benchmark::State& state) {
    const std::string photo = reference_dir() + "/ref.jpg";
    for (auto _ : state) {
        FILE* f = std::fopen(photo.c_str(), "rb");
        auto p = mf::decode_jpeg_scaled(::fileno(f));
        std::fclose(f);
        benchmark::DoNotOptimize(p);
    }
}

BENCHMARK(BM_MissUpright)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MissOrientation6)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeEighth)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Hit)->Unit(benchmark::kMicrosecond);

int one_miss(const std::string& photo) {
    const std::string out = fresh_folder("rss");
    auto thumb = mf::make_thumbnail(photo, out);
    fs::remove_all(out);
    if (!thumb) {
        std::fprintf(stderr, "%s\n", thumb.error().c_str());
        return 1;
    }
    struct rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    std::printf("%ld\n", ru.ru_maxrss);
    return 0;
}

// Makes the thumbnails of `paths` into `thumbs` on `threads` threads taking
// the next photo as they free up, as the app's workers do; seconds elapsed,
// or a negative number when one failed.
double make_all(const std::vector<std::string>& paths, const std::string& thumbs, unsigned threads) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < paths.size();)
                if (!mf::make_thumbnail(paths[i], thumbs)) failed = true;
        });
    }
    for (auto& t : pool) t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return failed ? -1 : s;
}

int throughput(const std::string& photo, unsigned threads, unsigned photos) {
    const std::string out = fresh_folder("throughput");
    // Distinct cache names per request: hard links to the one photo.
    std::vector<std::string> paths;
    for (unsigned i = 0; i < photos; ++i) {
        const std::string p = out + "/p" + std::to_string(i) + ".jpg";
        fs::create_hard_link(photo, p);
        paths.push_back(p);
    }
    const double s = make_all(paths, out + "/thumbs", threads);
    fs::remove_all(out);
    if (s < 0) {
        std::fprintf(stderr, "a thumbnail failed\n");
        return 1;
    }
    std::printf("%.2f\n", photos / s);
    return 0;
}

// The thumbnails of the given photos into `thumbs` (left there), on `threads`
// threads; prints the milliseconds taken.
int batch(unsigned threads, const std::string& thumbs, std::vector<std::string> paths) {
    const double s = make_all(paths, thumbs, threads);
    if (s < 0) {
        std::fprintf(stderr, "a thumbnail failed\n");
        return 1;
    }
    std::printf("%.1f\n", s * 1000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--make-reference") == 0) {
        fs::create_directories(argv[2]);
        make_reference(std::string(argv[2]) + "/ref.jpg", 1);
        make_reference(std::string(argv[2]) + "/ref-6.jpg", 6);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--make-photos") == 0) {
        // Distinct shoot-like photos photo-01.jpg ...; every third one shot upright (orientation 6).
        const int count = std::atoi(argv[3]);
        fs::create_directories(argv[2]);
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/photo-%02d.jpg", i);
            make_reference(std::string(argv[2]) + name, i % 3 == 0 ? 6 : 1, static_cast<unsigned>(i));
        }
        return 0;
    }
    if (argc >= 5 && std::strcmp(argv[1], "--batch") == 0)
        return batch(static_cast<unsigned>(std::atoi(argv[2])), argv[3],
                     std::vector<std::string>(argv + 4, argv + argc));
    if (argc >= 3 && std::strcmp(argv[1], "--one-miss") == 0) return one_miss(argv[2]);
    if (argc >= 5 && std::strcmp(argv[1], "--throughput") == 0)
        return throughput(argv[2], static_cast<unsigned>(std::atoi(argv[3])),
                          static_cast<unsigned>(std::atoi(argv[4])));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
