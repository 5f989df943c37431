#pragma once
// Blocking work that must not overlap, kept off the main thread: jobs given
// the same key run one at a time, in the order they were queued, on the
// framework's blocking workers; jobs of different keys run side by side.
// Only a key with work waiting holds a worker.
//
// The queues outlive this object while jobs are left: a job already queued
// still runs after the object is gone (on the pool, which runs every job it
// was given).

#include <functional>
#include <memory>
#include <string>

#include "framework/app_handle.hpp"

namespace mf::fw {

class SerialQueues {
public:
    SerialQueues();
    ~SerialQueues();
    SerialQueues(const SerialQueues&) = delete;
    SerialQueues& operator=(const SerialQueues&) = delete;

    // Queues `job` behind the jobs of `key` and returns at once; safe from any
    // thread. The job must not throw (the pool's rule).
    void submit(AppHandle& app, const std::string& key, std::function<void()> job);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace mf::fw
