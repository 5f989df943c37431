#include "framework/serial_queues.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace mf::fw {

struct SerialQueues::Shared {
    std::mutex mutex;
    // A key is present while one of its jobs runs or waits; the worker that
    // runs its first job takes the later ones too, so order is kept.
    std::map<std::string, std::deque<std::function<void()>>, std::less<>> waiting;
};

namespace {

// Runs the jobs of `key` until none is left, then lets the key go.
void drain(const std::shared_ptr<SerialQueues::Shared>& shared, const std::string& key) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        auto it = shared->waiting.find(key);
        if (it->second.empty()) {
            shared->waiting.erase(it);
            return;
        }
        std::function<void()> job = std::move(it->second.front());
        it->second.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // its captures go before the next job starts
        lock.lock();
    }
}

}  // namespace

SerialQueues::SerialQueues() : shared_(std::make_shared<Shared>()) {}
SerialQueues::~SerialQueues() = default;

void SerialQueues::submit(AppHandle& app, const std::string& key, std::function<void()> job) {
    {
        std::lock_guard lock(shared_->mutex);
        auto [it, first] = shared_->waiting.try_emplace(key);
        it->second.push_back(std::move(job));
        if (!first) return;  // the worker already on this key takes it
    }
    app.spawn_blocking([shared = shared_, key] { drain(shared, key); });
}

}  // namespace mf::fw
