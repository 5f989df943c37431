#pragma once
// The memory that decoding for thumbnails may take at once, shared by all
// the workers: a picture whose pixels would not fit in the whole budget fails
// at once, others wait until enough is free. A decoder charges what it is
// about to allocate, as soon as the header tells it, through a hold that the
// caller keeps for as long as the pixels live.

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <mutex>
#include <string>

namespace mf {

inline constexpr std::size_t kThumbnailDecodeBudget = std::size_t{256} << 20;

class DecodeBudget {
public:
    explicit DecodeBudget(std::size_t capacity) : capacity_(capacity) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    std::size_t capacity() const { return capacity_; }
    std::size_t in_use() const;
    // The most ever charged at once.
    std::size_t peak() const;

private:
    friend class BudgetHold;
    std::expected<void, std::string> acquire(std::size_t bytes);
    void release(std::size_t bytes);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t in_use_ = 0;
    std::size_t peak_ = 0;
};

// What one job has charged to a budget; given back when dropped. Without a
// budget every charge is free (decoding outside the thumbnail workers).
class BudgetHold {
public:
    BudgetHold() = default;
    explicit BudgetHold(DecodeBudget& budget) : budget_(&budget) {}
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;
    ~BudgetHold() { reset(); }

    // Makes the hold exactly `bytes`: what it held is given back first (so a
    // waiting job holds nothing others wait for), then `bytes` is taken,
    // waiting while other jobs use the budget. Fails at once when `bytes`
    // exceeds the whole budget.
    std::expected<void, std::string> charge(std::size_t bytes);
    void reset();
    std::size_t held() const { return held_; }

private:
    DecodeBudget* budget_ = nullptr;
    std::size_t held_ = 0;
};

// The budget the thumbnail workers share.
DecodeBudget& thumbnail_decode_budget();

}  // namespace mf
