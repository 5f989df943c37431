#pragma once
// The headless stand-in for the event loop: functions posted from any thread
// run on the thread that drives the queue (the "main" thread of a test or of
// the command runner), in the order they were posted.

#include <chrono>
#include <cstddef>
#include <functional>

#include "framework/job_queue.hpp"

namespace mf::fw::headless {

class MainQueue {
public:
    // Safe from any thread.
    void post(std::function<void()> fn);

    // Runs what is queued now and whatever that posts, without waiting for
    // more. Returns how many functions ran.
    std::size_t run_pending();

    // Runs posted functions as they arrive until `done()` is true (checked
    // before waiting and after each function) or `timeout` has passed.
    // Returns the last value of `done()`.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // Runs posted functions until none has arrived for `quiet`, or `timeout`
    // has passed. Returns true when it ended because the queue went quiet.
    bool run_until_idle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

    std::size_t size() const;

private:
    JobQueue queue_;
};

}  // namespace mf::fw::headless
