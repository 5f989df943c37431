// Saving a session of 100, 5,000 and 50,000 marks, each with a level, a
// comment and two addresses, timed three ways in the same run on the same
// folder, alternating:
//   command: the page's request text as the bridge gets it, through what the
//            page's call goes through: checked and split (the bridge, main
//            thread), handed to the dispatcher, which reads the folder (main
//            thread) and queues the save on the folder's queue, where the
//            session's text is made from the request and written; main_ms
//            is the main thread's part, up to the hand-off to the queue
//            (here the queue's job then runs at once on the same thread)
//   records: save_session from the records alone (text, write, flushes, rename)
//   floor:   writing the same bytes to a temporary file, flushing it, renaming
//            it over the session file and flushing the folder
// With late marks, every tenth mark comes after all the others in the
// request, as marks made after the folder was opened do (the page appends
// them), so the names do not come in order.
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

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/dispatcher.hpp"
#include "app/records_json.hpp"
#include "app/session_file.hpp"
#include "base/atomic_write.hpp"
#include "base/json_write.hpp"
#include "framework/app_handle.hpp"
#include "framework/request_text.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Jobs handed to the pool run at once on this thread; the time of the
// hand-off is noted: the main thread's part of a command ends there.
class InlineApp final : public mf::fw::AppHandle {
public:
    Clock::time_point handed_off;

    void emit(std::string_view, std::string) override {}
    std::expected<void, std::string> allow_directory(const std::string&) override { return {}; }
    std::expected<std::string, std::string> app_cache_dir() override { return std::unexpected("none"); }
    void spawn_blocking(std::function<void()> job) override {
        handed_off = Clock::now();
        job();
    }
    void post_to_main(std::function<void()> fn) override { fn(); }
    bool has_window(std::string_view) override { return false; }
    std::expected<void, std::string> request_close(std::string_view) override { return {}; }
    void destroy_window(std::string_view) override {}
    std::expected<void, std::string> build_window(const mf::fw::WindowSpec&) override { return {}; }
    std::expected<void, std::string> set_fullscreen(std::string_view, bool) override { return {}; }
    std::expected<std::vector<mf::fw::Monitor>, std::string> monitors() override {
        return std::vector<mf::fw::Monitor>{};
    }
    std::expected<std::optional<mf::fw::Monitor>, std::string> primary_monitor() override { return std::nullopt; }
};

mf::Session big_session(int marks) {
    mf::Session s;
    const char* levels[] = {"coeur", "peut", "non"};
    for (int i = 0; i < marks; ++i) {
        mf::Mark m;
        m.level = levels[i % 3];
        m.comment = "Lumi\xC3\xA8re douce, regard vers la fen\xC3\xAAtre n\xC2\xB0" + std::to_string(i);
        m.emails = {"model" + std::to_string(i % 40) + "@example.com",
                    "assistant" + std::to_string(i % 7) + "@example.org"};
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
    const bool late_marks = state.range(1) != 0;
    std::vector<const std::pair<const std::string, mf::Mark>*> order;
    for (const auto& entry : session.photos) order.push_back(&entry);
    if (late_marks) {
        std::vector<const std::pair<const std::string, mf::Mark>*> early, late;
        for (std::size_t i = 0; i < order.size(); ++i) (i % 10 == 9 ? late : early).push_back(order[i]);
        order = std::move(early);
        order.insert(order.end(), late.begin(), late.end());
    }
    std::string request = "{\"cmd\":\"save_session\",\"args\":{\"folder\":";
    request += nlohmann::json(folder).dump();
    request += ",\"session\":{\"version\":1,\"photos\":{";
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) request += ',';
        mf::append_json_string(request, order[i]->first);
        request += ':';
        mf::write_mark_json(request, order[i]->second);
    }
    request += "}}}}";
    const std::string bytes = mf::session_file_text(session);

    InlineApp app;
    mf::AppState app_state;
    std::vector<double> command, main_thread, records, floor;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // As the bridge takes a page's request and routes it to the dispatcher.
        auto checked = mf::fw::check_request_text(request);
        if (!checked) {
            state.SkipWithError(checked.error().c_str());
            break;
        }
        std::optional<mf::fw::Answer> answer;
        mf::fw::InvokeRequest call{std::move(checked->command),
                                   nlohmann::json::object(),
                                   false,
                                   "main",
                                   mf::fw::Resolver([&](mf::fw::Answer a) { answer = std::move(a); }),
                                   std::string(checked->args),
                                   std::move(checked->args_members)};
        if (!mf::dispatch_command(app, app_state, call) || !answer || !*answer) {
            state.SkipWithError("save failed");
            break;
        }
        command.push_back(ms_since(t0));
        main_thread.push_back(std::chrono::duration<double, std::milli>(app.handed_off - t0).count());
        if (command.size() == 1 && mf::read_whole_file(folder + "/.morrowfell.json").value_or("") != bytes) {
            state.SkipWithError("the command wrote other bytes than the records' text");
            break;
        }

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

BENCHMARK(BM_SaveSession)
    ->ArgNames({"marks", "late_marks"})
    ->Args({100, 0})
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({5000, 1})
    ->Args({50000, 1})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
