#include "app/app_state.hpp"

#include "app/folder_watcher.hpp"

namespace mf {

AppState::AppState() = default;
AppState::~AppState() = default;

}  // namespace mf
