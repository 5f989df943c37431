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
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    threads_.clear();  // joins; the workers empty the queue first
}

void BlockingPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::size_t BlockingPool::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + running_;
}

void BlockingPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            // Stopping, and nothing left. A job still running may queue
            // another; wake a sibling so that one is not stranded.
            if (running_ == 0) return;
            wake_.wait(lock, [this] { return !queue_.empty() || running_ == 0; });
            if (queue_.empty()) {
                wake_.notify_all();
                return;
            }
        }
        auto job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        try {
            if (job) job();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "morrowfell: a blocking job failed: %s\n", e.what());
            std::abort();
        } catch (...) {
            std::fprintf(stderr, "morrowfell: a blocking job failed with an unknown exception\n");
            std::abort();
        }
        job = nullptr;  // its captures go before the pool counts it done
        lock.lock();
        --running_;
        if (stopping_ && running_ == 0) wake_.notify_all();
    }
}

}  // namespace mf::fw
