#pragma once
// Traps planted in a writer's way: links and FIFOs under the temporary names
// a write is about to use, and the check that none was opened or written
// through.

#include <string>
#include <vector>

#include "support/scratch_folder.hpp"

namespace mf::test {

// The next `count` temporary names temp_name_for(target) gives in this
// process (asking for them uses up one).
std::vector<std::string> next_temp_names(const std::string& target, int count);

// Plants at each path of `paths`, in turn: a link to a file of its own in
// `outside` (holding "outside"), a dangling link naming a file in `outside`,
// a FIFO; `first` (0 to 2) is the kind the first path gets.
void plant_traps(const std::vector<std::string>& paths, const ScratchFolder& outside, int first = 0);

// Empty when every trap is as planted and `outside` holds exactly what was
// put there; otherwise what changed.
std::string traps_changed(const std::vector<std::string>& paths, const ScratchFolder& outside, int first = 0);

}  // namespace mf::test
