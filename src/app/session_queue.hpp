#pragma once
// Every read and write of a folder's session file runs through that folder's
// queue: off the main thread, one at a time, in the order the commands
// arrived. So a save and a read never overlap, and a reopen reads what the
// saves queued before it wrote.

#include <functional>
#include <string>

#include "framework/app_handle.hpp"

namespace mf {

struct AppState;  // app/app_state.hpp

// The queue's name for `folder`: the same for the spellings of one folder
// path that differ only lexically ("/s", "/s/", "/s/./").
std::string session_queue_key(const std::string& folder);

// Runs `job` on `folder`'s queue; returns at once.
void queue_session_work(fw::AppHandle& app, AppState& state, const std::string& folder, std::function<void()> job);

}  // namespace mf
