/*
 * RecordingApp implements the application handle for the benchmarks: emit records the arrival time
 * of each payload's "path" and wakes any waiter, and wait_for, arrived and events read that record
 * under the same mutex. Its remaining overrides run jobs inline on the caller and report no
 * windows, monitors or cache folder. ScratchDir creates a fresh temporary folder when constructed
 * and deletes it with its contents when destroyed, and write_file fills one file in a single
 * write.
 */
#pragma once
// What the folder-watch benchmarks share: an application handle that only
// records when each photo-added event arrived, and a scratch folder.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/app_handle.hpp"

namespace mf::bench {

class RecordingApp final : public fw::AppHandle {
public:
    using Clock = std::chrono::steady_clock;

    void emit(std::string_view, std::string payload) override {
        // The time is read before taking the lock, so waiting on a reader does not delay the
        // recorded arrival.
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        // A repeated path overwrites its earlier time while events_ still counts every emit, so
        // events can exceed the number of distinct paths.
        arrived_[nlohmann::json::parse(payload)["path"].get<std::string>()] = now;
        ++events_;
        cv_.notify_all();
    }
    std::expected<void, std::string> allow_directory(const std::string&) override { return {}; }
    std::expected<std::string, std::string> app_cache_dir() override { return std::unexpected("none"); }
    // The job runs on the calling thread and blocks it until the job finishes.
    void spawn_blocking(std::function<void()> job) override { job(); }
    void post_to_main(std::function<void()> fn) override { fn(); }
    bool has_window(std::string_view) override { return false; }
    std::expected<void, std::string> request_close(std::string_view) override { return {}; }
    void destroy_window(std::string_view) override {}
    std::expected<void, std::string> build_window(const fw::WindowSpec&) override { return {}; }
    std::expected<void, std::string> set_fullscreen(std::string_view, bool) override { return {}; }
    std::expected<std::vector<fw::Monitor>, std::string> monitors() override { return std::vector<fw::Monitor>{}; }
    std::expected<std::optional<fw::Monitor>, std::string> primary_monitor() override { return std::nullopt; }

    bool wait_for(std::size_t count, std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        // Gives false if the timeout passes with fewer than count events; the predicate also
        // covers spurious wakeups.
        return cv_.wait_for(lock, timeout, [&] { return events_ >= count; });
    }
    std::map<std::string, Clock::time_point> arrived() {
        std::lock_guard lock(mutex_);
        // A copy taken under the lock, so the caller can read it while emit keeps writing.
        return arrived_;
    }
    std::size_t events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, Clock::time_point> arrived_;
    std::size_t events_ = 0;
};

class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mf-bench-XXXXXX").string();
        // mkdtemp rewrites the trailing X characters in place and creates the folder, so tmpl then
        // holds the real path.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a short write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace mf::bench
