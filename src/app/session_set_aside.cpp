#include "app/session_set_aside.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "app/session_file.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"
#include "base/temp_name.hpp"

namespace mf {

namespace {

// Renames without ever replacing what is at `to`; false with errno set
// (EEXIST when the name is taken).
bool rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot refuse to replace: a hard link refuses an
    // existing name, then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

std::string unreadable_session_name(std::chrono::system_clock::time_point when) {
    // Rounded down, so that a clock set before 1970 still gives 0 to 999 ms.
    const auto whole = std::chrono::floor<std::chrono::seconds>(when);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - whole).count();
    const std::time_t secs = std::chrono::system_clock::to_time_t(whole);
    std::tm utc{};
    ::gmtime_r(&secs, &utc);
    char stamp[80];  // large enough for any field values, so nothing is ever cut
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return std::string(kSessionFileName) + ".unreadable-" + stamp;
}

namespace {

// Moves the session file of `folder` to a name of its own that nothing
// takes or overwrites; the new name, or the system's error.
std::expected<std::string, std::string> set_aside(const std::string& folder) {
    const std::string from = join_path(folder, std::string(kSessionFileName));
    const std::string base = unreadable_session_name(std::chrono::system_clock::now());
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (rename_no_replace(from, join_path(folder, name))) return name;
        if (errno != EEXIST) break;
    }
    return std::unexpected(os_error_text(errno));
}

// The session file read, or set aside when it cannot be read whole.
SessionOpen read_or_set_aside(const std::string& folder) {
    SessionOpen out;
    auto read = try_read_session_file(folder);
    if (read && *read) {
        out.session = std::move((*read)->session);
        out.left_out = (*read)->left_out;
    }
    if (read && out.left_out == 0) return out;
    out.set_aside = set_aside(folder);
    // The marks that were read take the old file's place, so the folder
    // opens with them next time too, saved or not. While the old file could
    // not be moved, nothing is written over it here.
    if (out.left_out > 0 && out.set_aside) {
        if (auto written = write_session_file(folder, out.session); !written)
            out.rewritten = std::unexpected(std::move(written.error()));
    }
    return out;
}

}  // namespace

SessionOpen open_session_file(const std::string& folder) {
    // What a save killed half way left behind (our temporary names only).
    remove_stale_temporaries(folder);
    return read_or_set_aside(folder);
}

SessionOpen open_session_file(const std::string& folder, const std::vector<std::string>& temporaries) {
    remove_stale_temporaries(folder, temporaries);
    return read_or_set_aside(folder);
}

}  // namespace mf
