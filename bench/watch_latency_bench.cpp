// Latency from a complete JPEG renamed into the watched folder to its
// photo-added event, 200 photos arriving at 10 per second. The readiness
// rules put the floor at one poll interval (150 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/photo_ready.hpp"
#include "watch_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[i];
}

void BM_RenameToPhotoAdded(benchmark::State& state) {
    const int photos = static_cast<int>(state.range(0));
    const auto spacing = std::chrono::milliseconds(100);  // 10 per second
    std::string jpeg("\xFF\xD8\xFF\xE0", 4);
    jpeg.append(2 * 1024 * 1024, 'j');  // the size of a camera JPEG
    jpeg.append("\xFF\xD9", 2);

    for (auto _ : state) {
        state.PauseTiming();
        mf::bench::ScratchDir watched, staging;
        for (int i = 0; i < photos; ++i) mf::bench::write_file(staging.file("IMG_" + std::to_string(i) + ".jpg"), jpeg);
        mf::bench::RecordingApp app;
        auto seen = std::make_shared<mf::SeenPaths>();
        auto watcher = mf::start_photo_watch(watched.path(), app, seen);
        if (!watcher) {
            state.SkipWithError(watcher.error().c_str());
            return;
        }
        state.ResumeTiming();

        std::vector<Clock::time_point> renamed(photos);
        const auto start = Clock::now();
        for (int i = 0; i < photos; ++i) {
            std::this_thread::sleep_until(start + i * spacing);
            const std::string name = "IMG_" + std::to_string(i) + ".jpg";
            renamed[i] = Clock::now();
            std::rename(staging.file(name).c_str(), watched.file(name).c_str());
        }
        if (!app.wait_for(photos, std::chrono::seconds(30))) {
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
        state.counters["median_over_floor_ms"] = percentile(ms, 0.5) - 150;
        state.counters["events"] = static_cast<double>(app.events());
        watcher->reset();
        // Photo threads end right after their event; let them go before `app`.
        while (seen.use_count() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenameToPhotoAdded)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
