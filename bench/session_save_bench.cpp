// Saving a session of 100, 5,000 and 50,000 marks, each with a level, a
// comment and two addresses, timed three ways in the same run on the same
// folder, alternating:
//   command: the page's request text as the bridge gets it: checked for
//            depth and size, checked whole and split (main thread), its
//            folder read (main thread), its session read straight into the
//            records and saved (the folder's queue); main_ms is the main
//            thread's part
//   records: save_session from the records alone (text, write, flushes, rename)
//   floor:   writing the same bytes to a temporary file, flushing it, renaming
//            it over the session file and flushing the folder
// The folder is made under MF_BENCH_DIR (default: the build folder, on a real
// disk; a memory file system would make the flushes free).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "app/records_json.hpp"
#include "app/session_arg_text.hpp"
#include "app/session_file.hpp"
#include "base/json_bounds.hpp"
#include "framework/request_text.hpp"

namespace {

using Clock = std::chrono::steady_clock;

mf::Session big_session(int marks) {
    mf::Session s;
    const char* levels[] = {"coeur", "peut", "non"};
    for (int i = 0; i < marks; ++i) {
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

// Write, flush, rename, flush the folder: what any durable replacement costs.
bool floor_write(const std::string& folder, const std::string& bytes) {
    const std::string temp = folder + "/.floor.tmp";
    const std::string target = folder + "/.floor.json";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) return false;
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    ok = ::fsync(dfd) == 0;
    ::close(dfd);
    return ok;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_SaveSession(benchmark::State& state) {
    const mf::Session session = big_session(static_cast<int>(state.range(0)));
    const std::string folder = bench_folder();
    if (folder.empty()) {
        state.SkipWithError("cannot make the bench folder");
        return;
    }
    // The request as the page sends it.
    std::string request = "{\"cmd\":\"save_session\",\"args\":{\"folder\":";
    request += nlohmann::json(folder).dump();
    request += ",\"session\":";
    mf::write_session_json(request, session);
    request += "}}";
    const std::string bytes = mf::session_file_text(session);

    std::vector<double> command, main_thread, records, floor;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!mf::check_json_bounds(request, 1)) {
            state.SkipWithError("request out of bounds");
            break;
        }
        const auto split = mf::fw::split_request_text(request);
        const auto target = split ? mf::folder_from_args_text(split->args) : std::nullopt;
        const std::string args = split ? std::string(split->args) : std::string();
        main_thread.push_back(ms_since(t0));
        auto parsed = mf::session_from_args_text(args);
        if (!target || !parsed || !mf::save_session(*target, *parsed)) {
            state.SkipWithError("save failed");
            break;
        }
        command.push_back(ms_since(t0));

        t0 = Clock::now();
        if (!mf::save_session(folder, session)) {
            state.SkipWithError("save failed");
            break;
        }
        records.push_back(ms_since(t0));

        t0 = Clock::now();
        if (!floor_write(folder, bytes)) {
            state.SkipWithError("floor write failed");
            break;
        }
        floor.push_back(ms_since(t0));
        state.SetIterationTime(command.back() / 1000.0);
    }
    if (!floor.empty()) {
        state.counters["command_ms"] = median(command);
        state.counters["main_ms"] = median(main_thread);
        state.counters["records_ms"] = median(records);
        state.counters["floor_ms"] = median(floor);
        state.counters["ratio"] = median(command) / median(floor);
    }
    std::error_code ec;
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(folder + "/.morrowfell.json", ec));
    std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_SaveSession)->ArgName("marks")->Arg(100)->Arg(5000)->Arg(50000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
