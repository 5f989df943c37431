#pragma once
// The file-system change notifier: watches the direct entries of one folder
// with inotify and hands each notification to a handler on a thread of its own.
// The watch is kept on the folder's path: when the folder is removed or moved
// away, the notifier waits for a folder to stand at that path again, then
// watches it and reports what it holds.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/fd.hpp"

namespace mf {

enum class WatchKind {
    create,
    modify,
    remove,
    other,
    // Not changes: the entries the folder held when the watch started
    // (reported first, before any change) ...
    present,
    // ... and those it holds when it is back at its path after going away.
    back,
};

// One change, naming each affected entry by its full path (the folder text
// joined with the entry's name).
struct WatchEvent {
    WatchKind kind = WatchKind::other;
    std::vector<std::string> paths;
};

// Either an event or an error the notifier met while watching.
using WatchNotification = std::expected<WatchEvent, std::string>;
using WatchHandler = std::function<void(const WatchNotification&)>;

class FolderWatcher {
public:
    // Starts watching `folder` (used as given; a link to a directory is
    // followed). Changes made before the call are not reported, only listed
    // as `present`. The error is a text naming the failed call and the
    // system's reason.
    static std::expected<std::unique_ptr<FolderWatcher>, std::string> start(const std::string& folder,
                                                                            WatchHandler handler);

    // Stops delivery and returns once the notifier's thread has ended, so the
    // handler never runs after the destructor.
    ~FolderWatcher();

    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

private:
    FolderWatcher(std::string folder, WatchHandler handler, Fd inotify_fd, int watch, Fd wake_fd);
    void run();
    // Every entry of the folder now, as one event of `kind`.
    void deliver_listing(WatchKind kind);
    // The folder went away: stop watching whatever is left of it.
    void lose_folder();
    // Watches the folder again if one stands at its path.
    void watch_again();

    std::string folder_;
    WatchHandler handler_;
    Fd inotify_fd_;
    int watch_ = -1;  // the inotify watch of the folder; -1 while it is away
    Fd wake_fd_;
    std::thread thread_;
};

}  // namespace mf
