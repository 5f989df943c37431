#pragma once
// The one value the application keeps for its whole life: the slot of the
// folder watcher and the readiness of the photos it reports (only open_folder
// and stop_watching touch them), the queues of the session files and the
// queue of the export commands.

#include <memory>
#include <mutex>
#include <vector>

#include "framework/serial_queues.hpp"

namespace mf {

namespace fw {
class AppHandle;
}
class FolderWatcher;  // app/folder_watcher.hpp
class ReadyQueue;     // app/ready_queue.hpp
struct WatchScope;    // app/photo_ready.hpp

struct AppState {
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Guards the members below; never held together with a seen_paths lock.
    std::mutex mutex;
    // The workers that wait for new photos to be whole; made by the first
    // watch and kept, since photos outlive the watch that found them.
    std::unique_ptr<ReadyQueue> readiness;
    // The watches of the folder opened last whose photos may still be
    // announced (a watch stopped by stop_watching included). Opening another
    // folder cuts them all off.
    std::vector<std::shared_ptr<WatchScope>> scopes;
    // The watcher of the folder being watched; empty when none. Resetting it
    // stops the watch and returns once the notifier's thread has ended.
    std::unique_ptr<FolderWatcher> watcher;

    // One queue per session folder (app/session_queue.hpp); not under `mutex`.
    fw::SerialQueues session_files;
    // scan_raw, export_lightroom and save_csv, one at a time in the order
    // they came (the dispatcher's in_order commands); not under `mutex`.
    fw::SerialQueues exports;
};

// The readiness workers, made on first use. Takes the mutex.
ReadyQueue& readiness(AppState& state, fw::AppHandle& app);

}  // namespace mf
