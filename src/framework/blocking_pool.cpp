#include "framework/blocking_pool.hpp"

#include <exception>
#include <string>

#include "base/fatal.hpp"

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
        fatal(std::string("morrowfell: cannot start a blocking worker: ") + e.what());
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
            fatal(std::string("morrowfell: a blocking job failed: ") + e.what());
        } catch (...) {
            fatal("morrowfell: a blocking job failed with an unknown exception");
        }
    }
}

}  // namespace mf::fw
