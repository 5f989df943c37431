// open_folder on a folder of 10,000 photos and 10,000 other files, against
// the floor of one listing and one metadata query per photo:
//   find DIR -maxdepth 1 -name '*.jpg' -printf '%T@ %p\n'
// timed as a whole process on the same (warm) folder.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "watch_support.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double run_find(const std::string& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string d = dir;
    char arg0[] = "find", depth[] = "-maxdepth", one[] = "1", name[] = "-name", pattern[] = "*.jpg",
         printf_[] = "-printf", format[] = "%T@ %p\n";
    char* argv[] = {arg0, d.data(), depth, one, name, pattern, printf_, format, nullptr};
    const auto t0 = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto t1 = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_OpenFolderAgainstFind(benchmark::State& state) {
    const int photos = static_cast<int>(state.range(0));
    mf::bench::ScratchDir dir;
    const std::string body(4096, 'x');
    char name[64];
    for (int i = 0; i < photos; ++i) {
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        mf::bench::write_file(dir.file(name), body);
        std::snprintf(name, sizeof name, "IMG_%05d.CR3", i);  // the RAW beside it
        mf::bench::write_file(dir.file(name), body);
    }
    mf::bench::RecordingApp app;
    mf::AppState app_state;
    // Warm the caches for both.
    run_find(dir.path());
    (void)mf::open_folder(app, app_state, dir.path(), false);

    std::vector<double> ours, floor;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto answer = mf::open_folder(app, app_state, dir.path(), false);
        const auto t1 = Clock::now();
        if (!answer) {
            state.SkipWithError(answer.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(answer);
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        const double f = run_find(dir.path());
        if (f < 0) {
            state.SkipWithError("find failed");
            return;
        }
        floor.push_back(f);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["open_folder_ms"] = median(ours);
    state.counters["find_ms"] = median(floor);
    state.counters["ratio"] = median(ours) / median(floor);
}
BENCHMARK(BM_OpenFolderAgainstFind)->Arg(10000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
