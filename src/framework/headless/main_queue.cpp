#include "framework/headless/main_queue.hpp"

#include <algorithm>

namespace mf::fw::headless {

void MainQueue::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    posted_.notify_all();
}

std::size_t MainQueue::size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// Pops one function and runs it unlocked; false when the queue was empty.
bool MainQueue::run_one(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty()) return false;
    auto fn = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    if (fn) fn();
    fn = nullptr;
    lock.lock();
    return true;
}

std::size_t MainQueue::run_pending() {
    std::unique_lock lock(mutex_);
    std::size_t n = 0;
    while (run_one(lock)) ++n;
    return n;
}

bool MainQueue::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        lock.unlock();
        bool finished = done();
        lock.lock();
        if (finished) return true;
        if (!posted_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
            lock.unlock();
            return done();
        }
        run_one(lock);
    }
}

bool MainQueue::run_until_idle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        while (run_one(lock)) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
        }
        auto until = std::min(deadline, std::chrono::steady_clock::now() + quiet);
        if (!posted_.wait_until(lock, until, [this] { return !queue_.empty(); })) {
            return until < deadline;
        }
    }
}

}  // namespace mf::fw::headless
