#pragma once
// A small fixed pool of threads for blocking work (image decoding and the
// like), so that it never runs on the main thread. Jobs run in the order they
// were submitted, several at once. Destroying the pool runs every job still
// queued (also those that jobs submit meanwhile) and joins the threads.
//
// A job must not throw: an exception escaping a job is a program fault, so
// the pool writes it to stderr and aborts the process.

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "framework/job_queue.hpp"

namespace mf::fw {

class BlockingPool {
public:
    // 0 threads: one per hardware thread, at least 2.
    explicit BlockingPool(unsigned threads = 0);
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Queues `job`; safe from any thread, jobs included.
    void submit(std::function<void()> job);

    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

    // Jobs queued or running right now.
    std::size_t pending() const;

    static unsigned default_size();

private:
    void run();

    JobQueue queue_;
    std::vector<std::jthread> threads_;  // last: started after the rest exists
};

}  // namespace mf::fw
