#pragma once
// The rules of a watched folder's new photos: the photo-name test, the set of
// paths a watch has handled, and when a file counts as completely written.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "photos/photo_complete.hpp"

namespace mf {

// True when the path's last component is a visible, valid UTF-8 name whose
// extension is jpg, jpeg or png in any ASCII case.
bool is_photo_path(std::string_view path);

// The component-wise form of a path that SeenPaths compares.
std::string path_key(std::string_view path);

// The paths of one watch that are listed, waited for or announced. Paths
// compare component by component: repeated "/" and "." components do not
// count; case does, and links are not resolved.
class SeenPaths {
public:
    SeenPaths() = default;
    explicit SeenPaths(const std::vector<std::string>& paths);

    // True when the path was not in the set yet.
    bool insert(std::string_view path);
    void erase(std::string_view path);
    bool contains(std::string_view path) const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::set<std::string> keys_;
};

// Where a watched folder is, told apart by device and inode so that another
// spelling of the same folder (a trailing "/", a link) is the same folder.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// What one watch shares with the photos it hands to readiness: the paths it
// has seen, and whether it was cut off (another folder was opened since), in
// which case none of its photos is announced any more.
struct WatchScope {
    explicit WatchScope(FolderId id, const std::vector<std::string>& listed = {}) : folder(id), seen(listed) {}

    const FolderId folder;
    SeenPaths seen;
    std::atomic<bool> cut_off{false};
};

inline constexpr std::chrono::milliseconds kPollInterval{150};
// A file not ready by then is given up, unless it is a photo still being
// written (below).
inline constexpr std::chrono::seconds kReadyTimeLimit{60};
// Steady size and modification time needed before bytes of neither format
// are taken as they are.
inline constexpr std::chrono::seconds kStablePeriod{2};
// A JPEG or PNG that does not reach its end yet (or a file whose size was set
// before its bytes came) is waited for as long as it changes: cameras that
// send over Wi-Fi stall for seconds, or half a minute. Once it has not changed
// for this long its writer is taken for dead and the file is announced as it
// is, truncated.
inline constexpr std::chrono::seconds kIncompleteStablePeriod{120};
// How long after its last write a photo may still be in the works.
inline constexpr std::chrono::seconds kStillWrittenWithin = std::max(kReadyTimeLimit, kIncompleteStablePeriod);

enum class PollResult { wait, ready, give_up };

// The readiness rules for one path, one poll at a time (the caller paces the
// polls kPollInterval apart). A poll looks at the size and modification time;
// only when both are unchanged since the previous poll and the size is not
// zero does it judge the content, and only once per (size, time).
class ReadinessPoll {
public:
    using Clock = std::chrono::steady_clock;

    ReadinessPoll(std::string path, Clock::time_point start) : path_(std::move(path)), start_(start) {}

    PollResult poll(Clock::time_point now);
    const std::string& path() const { return path_; }

private:
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t mtime_ns = 0;
        bool operator==(const Stamp&) const = default;
    };

    std::string path_;
    Clock::time_point start_;
    std::optional<Stamp> previous_;
    std::optional<Clock::time_point> stable_since_;
    std::optional<Stamp> judged_;  // the stamp the verdict below belongs to
    Completeness verdict_ = Completeness::unknown;

    // The verdict on the file as it is at `stamp`, judged once per stamp;
    // nothing when there is none now (out of descriptors).
    std::optional<Completeness> judge(const Stamp& stamp, bool regular);
};

}  // namespace mf
