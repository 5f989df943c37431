/*
 * Sets traps for tests of a writer's temporary files and checks them afterwards. next_temp_names
 * predicts the temporary names a write will use, plant_traps puts a link or FIFO at each, and
 * traps_changed reports whether any trap was replaced or written through, or whether a new file
 * appeared in `outside`. The kind at path i is (i + first) % 3, so both calls must get the same
 * paths and `first` to agree.
 */
#include "support/planted_names.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "base/temp_name.hpp"

namespace mf::test {

namespace {

std::string outside_name(std::size_t i) { return "victim" + std::to_string(i); }

}  // namespace

std::vector<std::string> next_temp_names(const std::string& target, int count) {
    // "...<pid>.<n>.tmp": the counter is the number before ".tmp".
    const std::string name = temp_name_for(target);
    // `end` is the index of the '.' that starts ".tmp"; searching from end - 1 skips that dot and
    // finds the one before the counter.
    const auto end = name.size() - std::string(".tmp").size();
    const auto dot = name.rfind('.', end - 1);
    // For example, "x.123.7.tmp" gives n = 7, and count 2 yields "x.123.8.tmp" and "x.123.9.tmp";
    // stoul throws when that text is not a number.
    const unsigned long n = std::stoul(name.substr(dot + 1, end - dot - 1));
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(name.substr(0, dot + 1) + std::to_string(n + i) + ".tmp");
    return names;
}

void plant_traps(const std::vector<std::string>& paths, const ScratchFolder& outside, int first) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        int rc = 0;
        switch ((i + first) % 3) {
            case 0:
                // Kind 0 writes its outside file first, so the link resolves to a real file whose
                // content can be checked later.
                outside.write(outside_name(i), "outside");
                rc = ::symlink(outside.file(outside_name(i)).c_str(), paths[i].c_str());
                break;
            // Kind 1 names an outside file that is never written, so the link dangles.
            case 1: rc = ::symlink(outside.file(outside_name(i)).c_str(), paths[i].c_str()); break;
            case 2: rc = ::mkfifo(paths[i].c_str(), 0666); break;
        }
        // A path that already exists makes symlink or mkfifo fail, which throws.
        if (rc != 0) throw std::runtime_error("cannot plant " + paths[i]);
    }
}

std::string traps_changed(const std::vector<std::string>& paths, const ScratchFolder& outside, int first) {
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat st;
        const bool present = ::lstat(paths[i].c_str(), &st) == 0;
        // lstat inspects the trap itself rather than what a link leads to: kind 2 must still be a
        // FIFO and the others links.
        const bool as_planted = present && ((i + first) % 3 == 2 ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
        if (!as_planted) return paths[i] + ": no longer as planted";
        if ((i + first) % 3 == 0) {
            expected.push_back(outside_name(i));
            if (outside.read(outside_name(i)) != "outside") return outside_name(i) + ": written through";
        }
    }
    // Only the kind 0 files may exist outside, so a file created through a dangling link shows up
    // here; for three paths and first 0, the expected list is just {"victim0"}.
    std::vector<std::string> listing = outside.listing();
    std::ranges::sort(listing);
    std::ranges::sort(expected);
    if (listing != expected) return "a file was created outside";
    return {};
}

}  // namespace mf::test
