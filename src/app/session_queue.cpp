/*
 * Names each folder's session-file queue by its lexically normalized path, and hands jobs to the
 * queue of that name in `state.session_files`.
 */
#include "app/session_queue.hpp"

#include <filesystem>
#include <utility>

#include "app/app_state.hpp"

namespace mf {

std::string session_queue_key(const std::string& folder) {
    // "/s/./" normalizes to "/s/", and the loop then trims it to "/s"; the size check keeps the
    // root "/" itself.
    std::string key = std::filesystem::path(folder).lexically_normal().native();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

void queue_session_work(fw::AppHandle& app, AppState& state, const std::string& folder, std::function<void()> job) {
    state.session_files.submit(app, session_queue_key(folder), std::move(job));
}

}  // namespace mf
