// Saving a large session: 5,000 marks, each with a level, a comment and two
// addresses, with and without the flushes to stable storage. The folder is
// made under MF_BENCH_DIR (default: the build folder, on a real disk; a
// memory file system would make the flushes free).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/session_file.hpp"

namespace {

mf::Session big_session() {
    mf::Session s;
    const char* levels[] = {"coeur", "peut", "non"};
    for (int i = 0; i < 5000; ++i) {
        mf::Mark m;
        m.level = levels[i % 3];
        m.comment = "Lumi\xC3\xA8re douce, regard vers la fen\xC3\xAAtre n\xC2\xB0" + std::to_string(i);
        m.emails = {"model" + std::to_string(i % 40) + "@example.com", "assistant" + std::to_string(i % 7) + "@example.org"};
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
        s.photos.emplace(name, std::move(m));
    }
    return s;
}

std::string bench_folder() {
    const char* base = std::getenv("MF_BENCH_DIR");
    std::string templ = std::string(base && *base ? base : MF_BINARY_DIR) + "/session-bench-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) return {};
    return templ;
}

void save(benchmark::State& state, bool durable) {
    const mf::Session session = big_session();
    const std::string folder = bench_folder();
    if (folder.empty()) {
        state.SkipWithError("cannot make the bench folder");
        return;
    }
    for (auto _ : state) {
        if (!mf::write_session_file(folder, session, durable)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    std::error_code ec;
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(folder + "/.morrowfell.json", ec));
    state.counters["marks"] = static_cast<double>(session.photos.size());
    std::filesystem::remove_all(folder, ec);
}

void BM_SaveSession5000_Flushed(benchmark::State& state) { save(state, true); }
void BM_SaveSession5000_NoFlush(benchmark::State& state) { save(state, false); }
void BM_SessionText5000(benchmark::State& state) {
    const mf::Session session = big_session();
    for (auto _ : state) benchmark::DoNotOptimize(mf::session_file_text(session));
}

BENCHMARK(BM_SaveSession5000_Flushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveSession5000_NoFlush)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionText5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
