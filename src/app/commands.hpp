#pragma once
// The bodies of the ten commands, after the dispatcher has read their
// arguments. Each answers compact JSON text or an error string.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/records.hpp"
#include "framework/app_handle.hpp"
#include "framework/invoke.hpp"

namespace mf {

struct AppState;  // app/app_state.hpp

using CommandResult = fw::Answer;

CommandResult open_folder(fw::AppHandle& app, AppState& state, const std::string& folder, bool watch);
// open_folder in its three steps, so the dispatcher can read the session file
// off the main thread: the checks, the listing and the watcher swap (main
// thread); the session file (it never fails); the answer.
struct ListedFolder {
    std::string folder;
    std::vector<Photo> photos;
    // The entries that look like our temporary files, for the session
    // file's reading to clear the stale ones without listing again.
    std::vector<std::string> temporaries;
};
std::expected<ListedFolder, std::string> list_folder(fw::AppHandle& app, AppState& state, const std::string& folder,
                                                     bool watch);
Session folder_session(const ListedFolder& listed);
std::string open_result_json(const ListedFolder& listed, const Session& session);
CommandResult stop_watching(AppState& state);
CommandResult save_session(const std::string& folder, const Session& session);
// The same with the session's file text already made (session_file_text).
CommandResult save_session_text(const std::string& folder, std::string_view text);
// Blocking: runs on a worker of the pool, never on the main thread.
CommandResult thumbnail(fw::AppHandle& app, const std::string& path);
CommandResult list_monitors(fw::AppHandle& app);
CommandResult open_tv(fw::AppHandle& app, std::optional<std::uint64_t> monitor);
CommandResult close_tv(fw::AppHandle& app);
CommandResult scan_raw(const std::string& raw_folder, const std::vector<std::string>& names);
CommandResult export_lightroom(const std::string& raw_folder, const std::vector<Item>& items, bool include_non,
                               const Labels& labels);
CommandResult save_csv(const std::string& dest, const std::vector<Item>& items, const CsvText& text);

}  // namespace mf
