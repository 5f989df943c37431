/*
 * Tests SerialQueues running jobs on a HeadlessApp worker pool. Jobs submitted under one key run
 * one at a time, in the order they were submitted. A busy key delays only its own jobs. Jobs
 * already queued still run after the SerialQueues object is destroyed. Gate holds a job at a known
 * point so the test can see what runs meanwhile, and eventually polls shared state because nothing
 * wakes the test thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/headless/headless_app.hpp"
#include "framework/serial_queues.hpp"

namespace {

using namespace std::chrono_literals;
using mf::fw::SerialQueues;
using mf::fw::headless::HeadlessApp;
using mf::fw::headless::Options;

Options workers(unsigned n) {
    Options o;
    o.workers = n;
    return o;
}

// A gate jobs wait at until the test opens it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int waiting = 0;
    // Counting and notifying before waiting is what lets wait_for_waiters see the job arrive; the
    // 20 s limit makes a job that is never released finish on its own instead of holding a worker
    // forever.
    void pass() {
        std::unique_lock lock(m);
        ++waiting;
        cv.notify_all();
        cv.wait_for(lock, 20s, [&] { return open; });
    }
    // Returns false if fewer than n jobs reach pass within 20 s, so the caller's ASSERT fails
    // instead of waiting on.
    bool wait_for_waiters(int n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 20s, [&] { return waiting >= n; });
    }
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

// Polls `done` until it holds or 20 s have passed (nothing is posted to the
// main queue here, so its waits would not wake).
template <class F>
bool eventually(F done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(SerialQueues, JobsOfOneKeyRunOneAtATimeInTheOrderQueued) {
    HeadlessApp app(workers(4));
    SerialQueues queues;
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    constexpr int kJobs = 200;
    for (int i = 0; i < kJobs; ++i) {
        queues.submit(app, "/shoot", [&, i] {
            // A nonzero result means another job of the same key was still running; the yield
            // widens the window in which such an overlap could show.
            if (inside.fetch_add(1) != 0) overlapped = true;
            std::this_thread::yield();
            {
                std::lock_guard lock(m);
                order.push_back(i);
            }
            inside.fetch_sub(1);
        });
    }
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return order.size() == kJobs;
    }));
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < kJobs; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueues, AJobQueuedWhileItsKeyIsBusyWaitsForIt) {
    HeadlessApp app(workers(4));
    SerialQueues queues;
    Gate gate;
    std::atomic<int> second_ran{0};
    queues.submit(app, "/shoot", [&] { gate.pass(); });
    ASSERT_TRUE(gate.wait_for_waiters(1));
    queues.submit(app, "/shoot", [&] { second_ran = 1; });
    // Four workers with only one busy, so if the second job is still unrun after 50 ms, the key is
    // what holds it, not the pool.
    std::this_thread::sleep_for(50ms);  // free workers are there; the key is not
    EXPECT_EQ(second_ran, 0);
    gate.release();
    EXPECT_TRUE(eventually([&] { return second_ran == 1; }));
}

TEST(SerialQueues, ABusyKeyDoesNotHoldUpAnother) {
    HeadlessApp app(workers(2));
    SerialQueues queues;
    Gate gate;
    std::atomic<bool> other_ran{false};
    queues.submit(app, "/a", [&] { gate.pass(); });
    // With two workers, the gated "/a" job holds one, and "/b" must get the other even though a
    // second "/a" job is queued ahead of it.
    queues.submit(app, "/a", [] {});
    queues.submit(app, "/b", [&] { other_ran = true; });
    EXPECT_TRUE(eventually([&] { return other_ran.load(); }));
    gate.release();
}

TEST(SerialQueues, QueuedJobsRunAfterTheQueuesAreGone) {
    std::atomic<int> ran{0};
    {
        HeadlessApp app(workers(1));
        Gate gate;
        {
            SerialQueues queues;
            queues.submit(app, "/a", [&] {
                gate.pass();
                ++ran;
            });
            queues.submit(app, "/a", [&] { ++ran; });
            // The queues object goes out of scope while its first job is held and the second is
            // still pending, so ran can reach 2 only if that pending job outlives it.
            ASSERT_TRUE(gate.wait_for_waiters(1));
        }
        gate.release();
    }  // the pool runs what it was given before it goes
    EXPECT_EQ(ran, 2);
}

}  // namespace
