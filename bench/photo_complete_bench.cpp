// What judging a photo whole costs: the structure walk of photo_completeness
// (its probes for unwritten zero runs included) on a just-written camera JPEG
// (24 megapixels, from libjpeg, so its entropy-coded data is real) and on a
// 2 MB one, next to the floor of reading
// the same bytes once (pread into a buffer) and the old check of its last
// 64 bytes. Files are in the page cache, as a photo just written is.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "photos/photo_complete.hpp"
#include "watch_support.hpp"

namespace {

// A noisy picture (so the encoded file has a camera's size) encoded at
// quality 92, 4:2:0.
std::string encode_jpeg(int width, int height) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    std::uint32_t seed = 12345;
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < width * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[static_cast<std::size_t>(x)] =
                static_cast<unsigned char>((x / 3 + c.next_scanline) / 8 + ((seed >> 24) & 0x3F));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return bytes;
}

struct Photo {
    mf::bench::ScratchDir dir;
    std::string path;
    std::size_t size;
    Photo(int width, int height) : path(dir.file("photo.jpg")) {
        const std::string bytes = encode_jpeg(width, height);
        mf::bench::write_file(path, bytes);
        size = bytes.size();
    }
};

Photo& photo(int megapixels) {
    static Photo p24(6000, 4000);
    static Photo p2(1600, 1200);
    return megapixels == 24 ? p24 : p2;
}

void BM_PhotoCompleteness(benchmark::State& state) {
    Photo& p = photo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto verdict = mf::photo_completeness(p.path);
        if (verdict != mf::Completeness::complete) state.SkipWithError("not judged complete");
    }
    state.counters["file_MB"] = static_cast<double>(p.size) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.size));
}
BENCHMARK(BM_PhotoCompleteness)->ArgName("megapixels")->Arg(24)->Arg(2)->Unit(benchmark::kMillisecond);

// Floor: open, read every byte once into a buffer, close.
void BM_ReadWholeFileFloor(benchmark::State& state) {
    Photo& p = photo(static_cast<int>(state.range(0)));
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(p.path.c_str(), O_RDONLY | O_CLOEXEC);
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.size));
}
BENCHMARK(BM_ReadWholeFileFloor)->ArgName("megapixels")->Arg(24)->Arg(2)->Unit(benchmark::kMillisecond);

// The check it replaces: the last 64 bytes.
void BM_OldTailCheck(benchmark::State& state) {
    Photo& p = photo(static_cast<int>(state.range(0)));
    char tail[64];
    for (auto _ : state) {
        const int fd = ::open(p.path.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(::pread(fd, tail, sizeof tail, static_cast<off_t>(p.size - sizeof tail)));
        ::close(fd);
    }
}
BENCHMARK(BM_OldTailCheck)->ArgName("megapixels")->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
