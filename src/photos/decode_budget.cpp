/*
 * Keeps the shared decode budget. acquire blocks on a condition variable until the requested bytes
 * fit beside those in use, and release gives them back and wakes every waiter. BudgetHold wraps
 * the pair, so a job's charge is returned when the hold is reset or destroyed.
 */
#include "photos/decode_budget.hpp"

#include <algorithm>

namespace mf {

namespace {

// Rounds up to whole MiB: 1 byte reads "1 MiB", and 3 MiB plus 1 byte reads "4 MiB".
std::string mib(std::size_t bytes) { return std::to_string((bytes + (std::size_t{1} << 20) - 1) >> 20) + " MiB"; }

}  // namespace

std::size_t DecodeBudget::in_use() const {
    std::lock_guard lock(mutex_);
    return in_use_;
}

std::size_t DecodeBudget::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

std::expected<void, std::string> DecodeBudget::acquire(std::size_t bytes) {
    if (bytes > capacity_)
        return std::unexpected("image too large to decode: it needs " + mib(bytes) + " of memory, more than the " +
                               mib(capacity_) + " allowed");
    std::unique_lock lock(mutex_);
    // The mutex is released while waiting. The request already passed the capacity check, so it
    // fits once enough is released.
    freed_.wait(lock, [&] { return capacity_ - in_use_ >= bytes; });
    in_use_ += bytes;
    peak_ = std::max(peak_, in_use_);
    return {};
}

void DecodeBudget::release(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        in_use_ -= bytes;
    }
    // notify_all is used because freeing one large charge may let several smaller waiters go on.
    freed_.notify_all();
}

std::expected<void, std::string> BudgetHold::charge(std::size_t bytes) {
    reset();
    // A hold without a budget charges nothing and records nothing as held.
    if (!budget_) return {};
    if (auto got = budget_->acquire(bytes); !got) return got;
    // held_ is set only on success. After a failed charge the hold holds 0, because reset ran
    // first.
    held_ = bytes;
    return {};
}

void BudgetHold::reset() {
    if (budget_ && held_ > 0) budget_->release(held_);
    held_ = 0;
}

DecodeBudget& thumbnail_decode_budget() {
    static DecodeBudget budget(kThumbnailDecodeBudget);
    return budget;
}

}  // namespace mf
