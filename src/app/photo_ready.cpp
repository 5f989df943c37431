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

PollResult ReadinessPoll::poll(Clock::time_point now) {
    if (now - start_ >= kReadyTimeLimit) return PollResult::give_up;
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) return PollResult::give_up;
    const Stamp stamp{static_cast<std::uint64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    const bool steady = previous_ == stamp && stamp.size != 0;
    previous_ = stamp;
    if (!steady) {
        stable_since_.reset();
        return PollResult::wait;
    }
    if (!stable_since_) stable_since_ = now;
    // Only regular files are opened: a FIFO or device named like a photo is
    // never read, and is passed over once the short period has run.
    if (judged_ != stamp) {
        const auto verdict = S_ISREG(st.st_mode) ? photo_completeness(path_) : Completeness::unknown;
        if (!verdict) return PollResult::wait;  // out of descriptors: look again next poll
        verdict_ = *verdict;
        judged_ = stamp;
    }
    if (verdict_ == Completeness::complete) return PollResult::ready;
    const auto period = verdict_ == Completeness::unknown ? std::chrono::seconds(kStablePeriod)
                                                          : std::chrono::seconds(kIncompleteStablePeriod);
    return now - *stable_since_ > period ? PollResult::ready : PollResult::wait;
}

}  // namespace mf
