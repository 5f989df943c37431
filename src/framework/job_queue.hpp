#pragma once
// Jobs (functions run once) handed from any thread to whichever threads take
// them, in the order they were queued. A taken job counts until it has run
// and its captures are gone, so a closed queue ends its takers only once no
// running job can queue another.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace mf::fw {

class JobQueue {
public:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // A job taken from the queue; empty when there was none. Running it and
    // letting it go marks it done.
    class Taken {
    public:
        Taken() = default;
        Taken(Taken&& other) noexcept : job_(std::move(other.job_)), queue_(std::exchange(other.queue_, nullptr)) {}
        Taken& operator=(Taken&& other) noexcept {
            if (this != &other) {
                Taken done(std::move(*this));
                job_ = std::move(other.job_);
                queue_ = std::exchange(other.queue_, nullptr);
            }
            return *this;
        }
        Taken(const Taken&) = delete;
        ~Taken();

        explicit operator bool() const { return queue_ != nullptr; }
        void operator()() {
            if (job_) job_();
        }

    private:
        friend class JobQueue;
        Taken(Job job, JobQueue* queue) : job_(std::move(job)), queue_(queue) {}
        Job job_;
        JobQueue* queue_ = nullptr;
    };

    JobQueue() = default;
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Safe from any thread, jobs included, also once closed.
    void push(Job job);

    // The next job, waiting for one; nothing once the queue is closed, empty
    // and no taken job is still running.
    Taken take();
    // As take(), but nothing either once `deadline` has passed.
    Taken take_until(Clock::time_point deadline);
    // The next job if one is queued now.
    Taken try_take();

    // Takers stop waiting for new jobs once the queue has drained.
    void close();

    // Jobs waiting to be taken.
    std::size_t queued() const;
    // Jobs waiting or taken and not yet done.
    std::size_t pending() const;

private:
    Taken pop(std::unique_lock<std::mutex>& lock);
    bool drained() const { return closed_ && jobs_.empty() && running_ == 0; }
    void finished();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    bool closed_ = false;
};

}  // namespace mf::fw
