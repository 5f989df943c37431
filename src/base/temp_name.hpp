#pragma once
// Our temporary files: the name a write in progress has next to its target,
// and the removal of the ones a killed process left behind.
//
// The name is ".<target name>.~mf.<host>.<pid>.<n>.tmp": hidden, ending in
// ".tmp" (which no listing takes for a photo or a RAW file), and saying which
// process on which host wrote it, so that a later run can tell a file still
// being written from one that never will be.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace mf {

// A fresh temporary name in the folder of `target` (the folder text as given).
std::string temp_name_for(const std::string& target);

// Whether `name` (a file name, no folder) is one of ours and is left behind:
// written by a process no longer running on this host, or last modified more
// than `max_age` ago (whatever the host).
bool is_stale_temporary(const std::string& name, std::chrono::system_clock::time_point modified,
                        std::chrono::system_clock::time_point now,
                        std::chrono::seconds max_age = std::chrono::minutes(10));

// Whether the file name `name` has the form of our temporary names: the
// quick test a listing makes of every entry.
bool looks_like_temporary(std::string_view name);

// Removes the stale temporaries (regular files only) from `folder`; best
// effort, errors are ignored.
void remove_stale_temporaries(const std::string& folder);

// The same for the entries `names` of `folder` that a listing already found
// looking like temporaries, without listing the folder again.
void remove_stale_temporaries(const std::string& folder, const std::vector<std::string>& names);

}  // namespace mf
