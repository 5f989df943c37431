/*
 * Tests a pool of worker threads: its default size is at least two, submitted jobs run on worker
 * threads and side by side, jobs beyond the worker count wait in a queue, and destroying the pool
 * first runs every queued job. Jobs that a running job submits count as queued too. A job that
 * throws ends the whole process with the exception's message.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "framework/blocking_pool.hpp"

namespace {

using mf::fw::BlockingPool;
using namespace std::chrono_literals;

// size() reports the worker count; with no argument it is default_size().
TEST(BlockingPool, HasAtLeastTwoWorkers) {
    EXPECT_GE(BlockingPool::default_size(), 2u);
    BlockingPool pool;
    EXPECT_EQ(pool.size(), BlockingPool::default_size());
    BlockingPool one(1);
    EXPECT_EQ(one.size(), 1u);
}

TEST(BlockingPool, RunsJobsOffTheCallingThreadAndSideBySide) {
    BlockingPool pool(2);
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    std::set<std::thread::id> threads;
    // Each job waits for the other: both finish only when they run at once.
    for (int i = 0; i < 2; ++i) {
        pool.submit([&] {
            std::unique_lock lock(m);
            threads.insert(std::this_thread::get_id());
            ++arrived;
            cv.notify_all();
            // wait_for releases m while waiting, which lets the other job in. The 10 s limit keeps
            // a pool that runs jobs one at a time from hanging the test.
            cv.wait_for(lock, 10s, [&] { return arrived == 2; });
        });
    }
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return arrived == 2; }));
    EXPECT_EQ(threads.size(), 2u);
    // The two distinct ids, neither of them the test thread's, show the jobs ran on two workers.
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(BlockingPool, DestructionRunsEveryQueuedJobIncludingJobsQueuedByJobs) {
    std::atomic<int> ran{0};
    {
        BlockingPool pool(2);
        for (int i = 0; i < 100; ++i) {
            pool.submit([&, i] {
                ran.fetch_add(1);
                // i % 10 == 9 holds for ten values of i, so ten nested jobs add 1000 each: 100 +
                // 10 × 1000.
                if (i % 10 == 9) pool.submit([&] { ran.fetch_add(1000); });
            });
        }
    }
    EXPECT_EQ(ran.load(), 100 + 10 * 1000);
}

TEST(BlockingPool, JobsQueueBeyondTheWorkers) {
    std::atomic<int> ran{0};
    {
        BlockingPool pool(2);
        for (int i = 0; i < 500; ++i) pool.submit([&] { ran.fetch_add(1); });
    }
    EXPECT_EQ(ran.load(), 500);
}

TEST(BlockingPoolDeathTest, AJobThatThrowsStopsTheProcessWithItsMessage) {
    // The threadsafe style runs the death test in a fresh process, which is needed because worker
    // threads are alive when the child forks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BlockingPool pool(2);
            pool.submit([] { throw std::runtime_error("decoder exploded"); });
        },
        "decoder exploded");
}

}  // namespace
