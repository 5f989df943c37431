#pragma once
// The one value the application keeps for its whole life: the slot of the
// folder watcher. Only open_folder and stop_watching touch it.

#include <memory>
#include <mutex>

namespace mf {

class FolderWatcher;  // app/folder_watcher.hpp

struct AppState {
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Guards `watcher` only; never held together with a seen_paths lock.
    std::mutex mutex;
    // The watcher of the folder being watched; empty when none. Resetting it
    // stops the watch and returns once the notifier's thread has ended.
    std::unique_ptr<FolderWatcher> watcher;
};

}  // namespace mf
