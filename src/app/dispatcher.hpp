#pragma once
// The one entry point of the ten application commands: their table picks the
// command by name, reads its arguments from the request, runs its body and
// answers the request once. Six answer later, on the main thread:
// `thumbnail` runs on the blocking pool; `scan_raw`, `export_lightroom` and
// `save_csv` run on one queue off the main thread, one at a time in the
// order they came; `save_session`, and `open_folder` once it has listed the
// folder and swapped the watcher, run their session-file work on the queue
// of that folder (app/session_queue.hpp). Argument errors found on the main
// thread are answered at once.

#include <string>
#include <string_view>

#include "framework/app_handle.hpp"
#include "framework/command_table.hpp"
#include "framework/invoke.hpp"

namespace mf {

struct AppState;

// Handles `request` when its command is one of the ten (then it has been
// answered, or a task will answer it) and returns true; for any
// other name returns false and leaves the request untouched and unanswered.
// Runs on the main thread.
bool dispatch_command(fw::AppHandle& app, AppState& state, fw::InvokeRequest& request);

// The same as an invoke handler; `app` and `state` must outlive it.
fw::InvokeHandler dispatch_command(fw::AppHandle& app, AppState& state);

// What the framework answers for a name that no handler took.
using fw::command_not_found;

}  // namespace mf
