#include "framework/blocking_pool.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace mf::fw {

unsigned BlockingPool::default_size() {
    unsigned n = std::thread::hardware_concurrency();
    return n < 2 ? 2 : n;
}

BlockingPool::BlockingPool(unsigned threads) {
    if (threads == 0) threads = default_size();
    threads_.reserve(threads);
    // std::thread's constructor throws when no thread can be started; that
    // leaves the program without its workers, a fault we do not survive.
    try {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morrowfell: cannot start a blocking worker: %s\n", e.what());
        std::abort();
    }
}

BlockingPool::~BlockingPool() {
    queue_.close();
    threads_.clear();  // joins; the workers empty the queue first
}

void BlockingPool::submit(std::function<void()> job) { queue_.push(std::move(job)); }

std::size_t BlockingPool::pending() const { return queue_.pending(); }

// Takes jobs until the queue is closed and no running job can queue another.
void BlockingPool::run() {
    while (JobQueue::Taken job = queue_.take()) {
        try {
            job();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "morrowfell: a blocking job failed: %s\n", e.what());
            std::abort();
        } catch (...) {
            std::fprintf(stderr, "morrowfell: a blocking job failed with an unknown exception\n");
            std::abort();
        }
    }
}

}  // namespace mf::fw
