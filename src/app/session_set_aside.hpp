#pragma once
// Keeping a session file that cannot be read whole: before a folder is
// answered with less than the file holds, the old file is moved to a name of
// its own, so the next save cannot replace marks that are only unreadable,
// not gone.

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "app/records.hpp"

namespace mf {

// ".morrowfell.json.unreadable-20261216T170847.123Z": UTC to the millisecond,
// so the names sort by the time they were set aside.
std::string unreadable_session_name(std::chrono::system_clock::time_point when);

// The session of `folder` as open_folder answers it. A missing file is the
// empty session. An existing one that is not a session file at all is moved
// to unreadable_session_name(now) (a clash gets "-2", "-3", ...; nothing is
// ever overwritten) and the empty session is answered. One whose marks
// could be read only in part is moved there the same way, with its bytes as
// they were, and the marks that could be read are answered and written as
// the new session file. `set_aside` receives the new name, or the system's
// error when the file could not be moved (then nothing is written).
// Our stale temporary files in `folder` (saves that were cut off) go first.
struct SessionOpen {
    Session session;
    std::size_t left_out = 0;                                           // marks of the file that could not be read
    std::expected<std::string, std::string> set_aside = std::string();  // empty: nothing set aside
    std::expected<void, std::string> rewritten;  // the kept marks' new file, when marks were left out
};
SessionOpen open_session_file(const std::string& folder);
// The same when a listing of `folder` has just found the entries that look
// like our temporaries (`temporaries`): the folder is not listed again.
SessionOpen open_session_file(const std::string& folder, const std::vector<std::string>& temporaries);

}  // namespace mf
