// Latency from a complete JPEG renamed into the watched folder to its
// photo-added event: single photos arriving at 1 and at 10 per second, and a
// burst of 300 renamed in at once. The readiness rules put the floor at one
// poll interval (150 ms): the first poll only notes size and time. Beside a
// burst, the same run times checking all of its files once for completeness
// on as many threads as readiness has workers (check_ms): the rule reads each
// photo whole at its second poll, so the last photo's floor is 150 ms plus
// that time and the median's about half of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "app/photo_watch.hpp"
#include "app/ready_queue.hpp"
#include "photos/photo_complete.hpp"
#include "watch_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds to check every file once, `threads` at a time.
double check_all_ms(const std::vector<std::string>& files, unsigned threads) {
    std::atomic<std::size_t> next{0};
    const auto start = Clock::now();
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < files.size();)
                benchmark::DoNotOptimize(mf::photo_completeness(files[i]));
        });
    pool.clear();  // joins
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[i];
}

// A camera-sized JPEG as the readiness check reads it: SOI, a scan header,
// entropy-coded data without FF, EOI.
std::string camera_jpeg() {
    std::string jpeg("\xFF\xD8\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 12);
    jpeg.append(2 * 1024 * 1024, 'j');
    jpeg.append("\xFF\xD9", 2);
    return jpeg;
}

// range(0): photos; range(1): milliseconds between two photos (0: all at once).
void BM_RenameToPhotoAdded(benchmark::State& state) {
    const int photos = static_cast<int>(state.range(0));
    const auto spacing = std::chrono::milliseconds(state.range(1));
    const std::string jpeg = camera_jpeg();

    for (auto _ : state) {
        state.PauseTiming();
        mf::bench::ScratchDir watched, staging;
        for (int i = 0; i < photos; ++i) mf::bench::write_file(staging.file("IMG_" + std::to_string(i) + ".jpg"), jpeg);
        mf::bench::RecordingApp app;
        mf::ReadyQueue queue(app);
        auto scope = std::make_shared<mf::WatchScope>(mf::FolderId{});
        auto watcher = mf::start_photo_watch(watched.path(), queue, scope);
        if (!watcher) {
            state.SkipWithError(watcher.error().c_str());
            return;
        }
        state.ResumeTiming();

        std::vector<Clock::time_point> renamed(photos);
        const auto start = Clock::now();
        for (int i = 0; i < photos; ++i) {
            if (spacing.count()) std::this_thread::sleep_until(start + i * spacing);
            const std::string name = "IMG_" + std::to_string(i) + ".jpg";
            renamed[i] = Clock::now();
            std::rename(staging.file(name).c_str(), watched.file(name).c_str());
        }
        if (!app.wait_for(photos, std::chrono::seconds(60))) {
            state.SkipWithError("not every photo was announced");
            return;
        }
        state.PauseTiming();
        const auto arrived = app.arrived();
        std::vector<double> ms;
        for (int i = 0; i < photos; ++i) {
            const auto it = arrived.find(watched.file("IMG_" + std::to_string(i) + ".jpg"));
            ms.push_back(std::chrono::duration<double, std::milli>(it->second - renamed[i]).count());
        }
        state.counters["median_ms"] = percentile(ms, 0.5);
        state.counters["p95_ms"] = percentile(ms, 0.95);
        state.counters["max_ms"] = percentile(ms, 1.0);
        state.counters["floor_ms"] = 150;
        state.counters["events"] = static_cast<double>(app.events());
        if (!spacing.count()) {
            std::vector<std::string> files;
            for (int i = 0; i < photos; ++i) files.push_back(watched.file("IMG_" + std::to_string(i) + ".jpg"));
            state.counters["check_ms"] = check_all_ms(files, queue.workers());
        }
        watcher->reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenameToPhotoAdded)
    ->ArgNames({"photos", "spacing_ms"})
    ->Args({20, 1000})
    ->Args({100, 100})
    ->Args({300, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
