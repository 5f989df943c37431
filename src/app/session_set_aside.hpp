#pragma once
// Keeping a session file that cannot be read: before a folder is answered
// with the empty session, the old file is moved to a name of its own, so the
// next save cannot replace marks that are only unreadable, not gone.

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "app/records.hpp"

namespace mf {

// ".morrowfell.json.unreadable-20261216T170847.123Z": UTC to the millisecond,
// so the names sort by the time they were set aside.
std::string unreadable_session_name(std::chrono::system_clock::time_point when);

// The session of `folder` as open_folder answers it. A missing file is the
// empty session; an existing one that cannot be read or parsed is moved to
// unreadable_session_name(now) (a clash gets "-2", "-3", ...; nothing is ever
// overwritten) and the empty session is answered. `set_aside` receives the
// new name, or the system's error when the file could not be moved. Our
// stale temporary files in `folder` (saves that were cut off) go first.
struct SessionOpen {
    Session session;
    std::expected<std::string, std::string> set_aside = std::string();  // empty: nothing set aside
};
SessionOpen open_session_file(const std::string& folder);
// The same when a listing of `folder` has just found the entries that look
// like our temporaries (`temporaries`): the folder is not listed again.
SessionOpen open_session_file(const std::string& folder, const std::vector<std::string>& temporaries);

}  // namespace mf
