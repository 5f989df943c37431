/*
 * Jobs move from jobs_ into a Taken handle through pop, which counts them in running_. The Taken
 * destructor calls finished() to uncount them, so drained() turns true only when the queue is
 * closed and empty with nothing running. All state is guarded by mutex_, and changed_ wakes takers
 * on push, on close and when the last job finishes.
 */
#include "framework/job_queue.hpp"

namespace mf::fw {

JobQueue::Taken::~Taken() {
    if (queue_ == nullptr) return;
    job_ = nullptr;  // its captures go before the job counts as done
    queue_->finished();
}

void JobQueue::push(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    // One new job wakes one waiting taker.
    changed_.notify_one();
}

// The unnamed lock parameter marks that the caller must hold mutex_, and jobs_ must not be empty
// here.
JobQueue::Taken JobQueue::pop(std::unique_lock<std::mutex>&) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    return Taken(std::move(job), this);
}

JobQueue::Taken JobQueue::take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !jobs_.empty() || drained(); });
    if (jobs_.empty()) return {};
    return pop(lock);
}

JobQueue::Taken JobQueue::take_until(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // wait_until returns false at the deadline. A drained queue passes the predicate with no job
    // left, so both cases return an empty Taken.
    if (!changed_.wait_until(lock, deadline, [this] { return !jobs_.empty() || drained(); }) || jobs_.empty())
        return {};
    return pop(lock);
}

JobQueue::Taken JobQueue::try_take() {
    std::unique_lock lock(mutex_);
    if (jobs_.empty()) return {};
    return pop(lock);
}

void JobQueue::finished() {
    bool now_drained = false;
    {
        std::lock_guard lock(mutex_);
        --running_;
        now_drained = drained();
    }
    // Takers waiting on a closed queue end with the last running job.
    if (now_drained) changed_.notify_all();
}

void JobQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

std::size_t JobQueue::queued() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

std::size_t JobQueue::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + running_;
}

}  // namespace mf::fw
