#include "app/ready_queue.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/records_json.hpp"
#include "photos/photo_file.hpp"

namespace mf {

namespace {

unsigned default_workers() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

}  // namespace

ReadyQueue::ReadyQueue(fw::AppHandle& app, unsigned workers)
    : app_(app), wanted_(workers ? workers : default_workers()) {
    std::lock_guard lock(mutex_);
    start_workers(wanted_);
}

ReadyQueue::~ReadyQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // threads_ is the last member: its destruction joins them first.
}

void ReadyQueue::start_workers(unsigned count) {
    // A refused thread is no reason to stop: those that started do the work,
    // and the next add tries again for the rest.
    while (threads_.size() < count) {
        try {
            threads_.emplace_back([this] {
                ::pthread_setname_np(::pthread_self(), "photo-ready");
                run();
            });
        } catch (const std::system_error&) {
            return;
        }
    }
}

void ReadyQueue::add(std::string path, std::shared_ptr<WatchScope> scope) {
    if (scope->cut_off) return;
    std::string key = path_key(path);
    const auto now = Clock::now();
    {
        std::lock_guard lock(mutex_);
        if (threads_.size() < wanted_) start_workers(wanted_);
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            it->second.scope = std::move(scope);
            it->second.cancelled = false;
            return;
        }
        it = entries_.emplace(key, Entry{ReadinessPoll(std::move(path), now), std::move(scope)}).first;
        schedule(key, it->second, now);
    }
    wake_.notify_one();
}

bool ReadyQueue::cancel(std::string_view path) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path_key(path));
    // Cancelled while a worker polls it: no longer pending, though still listed.
    if (it == entries_.end() || it->second.cancelled) return false;
    if (it->second.polling) {
        it->second.cancelled = true;
    } else {
        entries_.erase(it);  // its queued turn finds nothing and is skipped
    }
    return true;
}

std::size_t ReadyQueue::pending() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

unsigned ReadyQueue::workers() const {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(threads_.size());
}

void ReadyQueue::schedule(const std::string& key, Entry& entry, Clock::time_point due) {
    entry.turn = next_turn_++;
    turns_.push(Turn{due, entry.turn, key});
}

void ReadyQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        if (turns_.empty()) {
            wake_.wait(lock);
            continue;
        }
        if (const Clock::time_point due = turns_.top().due; due > Clock::now()) {
            // A copy: the wait reads its deadline again after it wakes, and
            // meanwhile add() may have grown the heap and freed its storage.
            wake_.wait_until(lock, due);
            continue;
        }
        const Turn turn = turns_.top();
        turns_.pop();
        auto it = entries_.find(turn.key);
        if (it == entries_.end() || it->second.turn != turn.id) continue;  // cancelled or done
        if (it->second.scope->cut_off) {
            entries_.erase(it);
            continue;
        }
        // The entry stays where it is while polled: only this worker erases
        // it now (cancel marks it instead), and map nodes do not move.
        Entry& entry = it->second;
        entry.polling = true;
        lock.unlock();
        const PollResult result = entry.poll.poll(Clock::now());
        lock.lock();
        entry.polling = false;
        it = entries_.find(turn.key);
        if (entry.cancelled || entry.scope->cut_off) {
            entries_.erase(it);
            continue;
        }
        if (result == PollResult::wait) {
            schedule(turn.key, entry, Clock::now() + kPollInterval);
            continue;
        }
        std::string path = entry.poll.path();
        std::shared_ptr<WatchScope> scope = std::move(entry.scope);
        entries_.erase(it);
        lock.unlock();
        if (result == PollResult::ready) {
            announce(path, scope);  // the path stays seen, announced or not
        } else {
            scope->seen.erase(path);  // given up: a later event starts over
        }
        lock.lock();
    }
}

void ReadyQueue::announce(const std::string& path, const std::shared_ptr<WatchScope>& scope) {
    auto photo = photo_from_path(path);
    if (!photo) return;  // not a regular file (any more)
    std::string payload;
    write_photo_json(payload, *photo);
    // Decided on the main thread, where open_folder cuts a watch off: once it
    // has, nothing of that watch reaches the page after its answer.
    app_.post_to_main([&app = app_, scope, payload = std::move(payload)]() mutable {
        if (!scope->cut_off) app.emit("photo-added", std::move(payload));
    });
}

}  // namespace mf
