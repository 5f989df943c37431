#include "app/photo_ready.hpp"

#include <sys/stat.h>

#include <utility>

#include "base/json_write.hpp"
#include "base/path_name.hpp"
#include "base/utf8.hpp"

namespace mf {

// No empty or "." components, root kept.
std::string path_key(std::string_view path) {
    std::string key;
    key.reserve(path.size());
    if (!path.empty() && path.front() == '/') key.push_back('/');
    std::size_t i = 0;
    bool first = true;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        if (!part.empty() && part != ".") {
            if (!first) key += '/';
            key += part;
            first = false;
        }
        i = j + 1;
    }
    return key;
}

bool is_photo_path(std::string_view path) {
    const std::string_view name = last_component(path);
    if (name.empty()) return false;
    if (!is_well_formed_utf8(name)) return false;
    if (name.front() == '.') return false;
    const std::string_view ext = file_extension(name);
    return extension_is(ext, "jpg") || extension_is(ext, "png") || extension_is(ext, "jpeg");
}

SeenPaths::SeenPaths(const std::vector<std::string>& paths) {
    for (const auto& p : paths) keys_.insert(path_key(p));
}

bool SeenPaths::insert(std::string_view path) {
    std::string key = path_key(path);
    std::lock_guard lock(mutex_);
    return keys_.insert(std::move(key)).second;
}

void SeenPaths::erase(std::string_view path) {
    std::string key = path_key(path);
    std::lock_guard lock(mutex_);
    keys_.erase(key);
}

bool SeenPaths::contains(std::string_view path) const {
    std::string key = path_key(path);
    std::lock_guard lock(mutex_);
    return keys_.count(key) != 0;
}

std::size_t SeenPaths::size() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

std::optional<Completeness> ReadinessPoll::judge(const Stamp& stamp, bool regular) {
    // Only regular files are opened: a FIFO or device named like a photo is
    // never read.
    if (judged_ != stamp) {
        const auto verdict = regular ? photo_completeness(path_) : Completeness::unknown;
        if (!verdict) return std::nullopt;
        verdict_ = *verdict;
        judged_ = stamp;
    }
    return verdict_;
}

PollResult ReadinessPoll::poll(Clock::time_point now) {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) return PollResult::give_up;
    const Stamp stamp{static_cast<std::uint64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    const bool regular = S_ISREG(st.st_mode);
    const bool steady = previous_ == stamp && stamp.size != 0;
    previous_ = stamp;
    const bool late = now - start_ >= kReadyTimeLimit;
    if (!steady) {
        stable_since_.reset();
        if (!late) return PollResult::wait;
        // Past the time limit only a photo still being written is waited for:
        // one that is not whole, or was not at the look before (its last
        // bytes just came).
        if (stamp.size == 0) return PollResult::give_up;
        const bool was_unfinished = judged_ && verdict_ == Completeness::incomplete;
        const auto verdict = judge(stamp, regular);
        if (!verdict || *verdict == Completeness::incomplete || was_unfinished) return PollResult::wait;
        return PollResult::give_up;
    }
    if (!stable_since_) stable_since_ = now;
    const auto verdict = judge(stamp, regular);
    if (!verdict) return late ? PollResult::give_up : PollResult::wait;  // out of descriptors: look again next poll
    switch (*verdict) {
        case Completeness::complete: return PollResult::ready;
        case Completeness::incomplete:
            return now - *stable_since_ > kIncompleteStablePeriod ? PollResult::ready : PollResult::wait;
        case Completeness::unknown:
            // Also what is no regular file: passed on once the short period has run.
            if (late) return PollResult::give_up;
            return now - *stable_since_ > kStablePeriod ? PollResult::ready : PollResult::wait;
    }
    return PollResult::wait;
}

}  // namespace mf
