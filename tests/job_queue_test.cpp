// The one job queue under the blocking pool and the headless main queue: a
// closed queue ends its takers only once no taken job can queue another, and
// a job counts as pending until its captures are gone.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "framework/job_queue.hpp"

namespace {

using mf::fw::JobQueue;
using namespace std::chrono_literals;

TEST(JobQueue, AClosedQueueWaitsForItsRunningJobsBeforeEndingItsTakers) {
    JobQueue queue;
    std::string ran;
    queue.push([&] { ran += "a"; });
    JobQueue::Taken first = queue.take();
    ASSERT_TRUE(first);
    queue.close();

    // Another taker: the queue is empty and closed, but `first` still runs
    // and may queue more, so it waits.
    auto second = std::async(std::launch::async, [&] {
        JobQueue::Taken job = queue.take();
        if (job) job();
        return static_cast<bool>(job);
    });
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);

    first();
    queue.push([&] { ran += "b"; });  // queued by the running job
    ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(second.get());
    EXPECT_EQ(ran, "ab");

    EXPECT_EQ(queue.pending(), 1u);  // `first`, still held
    first = {};
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_FALSE(queue.take());
}

TEST(JobQueue, ATakerEndsWhenTheLastRunningJobIsDone) {
    JobQueue queue;
    queue.push([] {});
    auto first = std::make_unique<JobQueue::Taken>(queue.take());
    queue.close();
    auto waiting = std::async(std::launch::async, [&] { return static_cast<bool>(queue.take()); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    first.reset();  // done without queuing anything
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(queue.take()) << "a drained closed queue answers at once";
}

TEST(JobQueue, AJobIsPendingUntilItsCapturesAreGone) {
    JobQueue queue;
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    queue.push([capture = std::move(capture)] { ++*capture; });
    EXPECT_EQ(queue.queued(), 1u);
    {
        JobQueue::Taken job = queue.take();
        job();
        EXPECT_EQ(queue.queued(), 0u);
        EXPECT_EQ(queue.pending(), 1u);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST(JobQueue, TakeUntilGivesUpAtTheDeadlineAndTryTakeNeverWaits) {
    JobQueue queue;
    EXPECT_FALSE(queue.try_take());
    const auto start = JobQueue::Clock::now();
    EXPECT_FALSE(queue.take_until(start + 50ms));
    EXPECT_GE(JobQueue::Clock::now() - start, 50ms);

    std::thread later([&] {
        std::this_thread::sleep_for(20ms);
        queue.push([] {});
    });
    EXPECT_TRUE(queue.take_until(JobQueue::Clock::now() + 10s));
    later.join();
}

}  // namespace
