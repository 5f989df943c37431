/*
 * Drives a private JobQueue that nothing here ever closes, so take_until comes back empty only at
 * its deadline. Each Taken is destroyed right after it runs, which marks its job done.
 */
#include "framework/headless/main_queue.hpp"

#include <algorithm>

namespace mf::fw::headless {

using Clock = JobQueue::Clock;

void MainQueue::post(std::function<void()> fn) { queue_.push(std::move(fn)); }

std::size_t MainQueue::size() const { return queue_.queued(); }

std::size_t MainQueue::run_pending() {
    std::size_t n = 0;
    while (JobQueue::Taken fn = queue_.try_take()) {
        fn();
        ++n;
    }
    return n;
}

bool MainQueue::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        JobQueue::Taken fn = queue_.take_until(deadline);
        // An empty take means the deadline passed, and one last done() check decides the result.
        if (!fn) return done();
        fn();
    }
}

bool MainQueue::run_until_idle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        while (JobQueue::Taken fn = queue_.try_take()) {
            fn();
            if (Clock::now() >= deadline) return false;
        }
        // Each wait is capped at the overall deadline. For example, with quiet 50 ms and 20 ms
        // left, it waits 20 ms; until then equals deadline, so an empty take reports a timeout
        // rather than quiet.
        const auto until = std::min(deadline, Clock::now() + quiet);
        JobQueue::Taken fn = queue_.take_until(until);
        if (!fn) return until < deadline;
        fn();
        if (Clock::now() >= deadline) return false;
    }
}

}  // namespace mf::fw::headless
