// open_folder on a folder of photos with their RAW files beside them, with
// and without a session file of many marks, against two floors measured in
// the same run on the same (warm) folder:
//   find DIR -maxdepth 1 -name '*.jpg' -printf '%T@ %p\n'  (a whole process)
//   readdir + fstatat + sort by time, in process (for the large folders)

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/session_file.hpp"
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

// One listing, one metadata query per photo name and one sort by time: what
// any listing of the folder has to do.
double run_readdir_floor(const std::string& dir) {
    const auto t0 = Clock::now();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return -1;
    struct Entry {
        std::string name;
        std::int64_t mtime;
    };
    std::vector<Entry> entries;
    while (const dirent* ent = ::readdir(d)) {
        const std::string_view n(ent->d_name);
        if (!n.ends_with(".jpg")) continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), ent->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        entries.push_back(
            {std::string(n), static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.mtime != b.mtime ? a.mtime < b.mtime : a.name < b.name; });
    benchmark::DoNotOptimize(entries);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

mf::Session marks_session(int marks) {
    mf::Session s;
    const char* levels[] = {"coeur", "peut", "non"};
    char name[64];
    for (int i = 0; i < marks; ++i) {
        mf::Mark m;
        m.level = levels[i % 3];
        m.comment = "Lumi\xC3\xA8re douce n\xC2\xB0" + std::to_string(i);
        m.emails = {"model" + std::to_string(i % 40) + "@example.com"};
        std::snprintf(name, sizeof name, "IMG_%06d.jpg", i);
        s.photos.emplace(name, std::move(m));
    }
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// range(0): photos; range(1): marks in the session file (0: none);
// range(2): 0 against find, 1 against the in-process listing floor.
void BM_OpenFolder(benchmark::State& state) {
    const int photos = static_cast<int>(state.range(0));
    const int marks = static_cast<int>(state.range(1));
    const bool in_process = state.range(2) != 0;
    mf::bench::ScratchDir dir;
    const std::string body(in_process ? 16 : 4096, 'x');
    char name[64];
    for (int i = 0; i < photos; ++i) {
        std::snprintf(name, sizeof name, "IMG_%06d.jpg", i);
        mf::bench::write_file(dir.file(name), body);
        std::snprintf(name, sizeof name, "IMG_%06d.CR3", i);  // the RAW beside it
        mf::bench::write_file(dir.file(name), body);
    }
    if (marks > 0 && !mf::write_session_file(dir.path(), marks_session(marks), false)) {
        state.SkipWithError("cannot write the session file");
        return;
    }
    mf::bench::RecordingApp app;
    mf::AppState app_state;
    auto floor_once = [&] { return in_process ? run_readdir_floor(dir.path()) : run_find(dir.path()); };
    // Warm the caches for both.
    floor_once();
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
        const double f = floor_once();
        if (f < 0) {
            state.SkipWithError("floor failed");
            return;
        }
        floor.push_back(f);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["open_folder_ms"] = median(ours);
    state.counters[in_process ? "readdir_floor_ms" : "find_ms"] = median(floor);
    state.counters["ratio"] = median(ours) / median(floor);
}
BENCHMARK(BM_OpenFolder)
    ->ArgNames({"photos", "marks", "in_process_floor"})
    ->Args({1000, 0, 0})
    ->Args({1000, 5000, 0})
    ->Args({10000, 0, 0})
    ->Args({100000, 0, 1})
    ->Args({100000, 5000, 1})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
