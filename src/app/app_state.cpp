/*
 * Defines AppState's defaulted members and creates the readiness queue on first use under the
 * state's mutex, so concurrent first callers share one queue bound to the first caller's handle.
 */
#include "app/app_state.hpp"

#include "app/folder_watcher.hpp"
#include "app/photo_ready.hpp"
#include "app/ready_queue.hpp"

namespace mf {

AppState::AppState() = default;
AppState::~AppState() = default;

ReadyQueue& readiness(AppState& state, fw::AppHandle& app) {
    std::lock_guard lock(state.mutex);
    if (!state.readiness) state.readiness = std::make_unique<ReadyQueue>(app);
    return *state.readiness;
}

}  // namespace mf
