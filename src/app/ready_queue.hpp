#pragma once
// The photos waited for until they are completely written: a fixed set of
// workers polls every pending path on its own schedule (ReadinessPoll), then
// announces it with `photo-added`. However many photos arrive at once, no
// thread is started per photo and at most one descriptor per worker is open.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/photo_ready.hpp"
#include "framework/app_handle.hpp"

namespace mf {

class ReadyQueue {
public:
    using Clock = std::chrono::steady_clock;

    // `workers` 0: one per hardware thread, between 2 and 8. Workers that the
    // system refuses are started later, when a photo is added.
    explicit ReadyQueue(fw::AppHandle& app, unsigned workers = 0);
    // Stops the workers; what is still pending is dropped unannounced.
    ~ReadyQueue();
    ReadyQueue(const ReadyQueue&) = delete;
    ReadyQueue& operator=(const ReadyQueue&) = delete;

    // Waits for `path` to be whole, then announces it on the main thread
    // unless `scope` was cut off by then; gives up (forgetting the path in
    // scope->seen) when the file vanishes or after the time limit. A path
    // already pending is not polled twice: it now belongs to `scope`.
    void add(std::string path, std::shared_ptr<WatchScope> scope);

    // Stops waiting for `path`. False when it was not pending.
    bool cancel(std::string_view path);

    // Paths pending now (polled or waiting for their next poll).
    std::size_t pending() const;
    unsigned workers() const;

private:
    struct Entry {
        ReadinessPoll poll;
        std::shared_ptr<WatchScope> scope;
        std::uint64_t turn = 0;  // matches the one queued turn of this entry
        bool polling = false;    // a worker has it now
        bool cancelled = false;
    };
    struct Turn {
        Clock::time_point due;
        std::uint64_t id;
        std::string key;
        bool operator>(const Turn& o) const { return due != o.due ? due > o.due : id > o.id; }
    };

    void start_workers(unsigned count);  // with the mutex held
    void run();
    void schedule(const std::string& key, Entry& entry, Clock::time_point due);  // with the mutex held
    void announce(const std::string& path, const std::shared_ptr<WatchScope>& scope);

    fw::AppHandle& app_;
    const unsigned wanted_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, Entry> entries_;  // by path_key
    std::priority_queue<Turn, std::vector<Turn>, std::greater<>> turns_;
    std::uint64_t next_turn_ = 0;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;  // last: started after the rest exists
};

}  // namespace mf
