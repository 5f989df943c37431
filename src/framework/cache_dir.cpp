/*
 * Works out the per-user cache and data folders. The two public functions gather the environment
 * variables and the password-database home into BaseDirInputs and pass them to base_dir_from,
 * which applies the rule to those inputs alone and reads no process state itself.
 */
#include "framework/cache_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace mf::fw {

namespace {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> passwd_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the limit is indeterminate; 16384 bytes is used then.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir) {
        return std::nullopt;
    }
    return std::string(pw.pw_dir);
}

// Joins with one "/" unless `folder` already ends with one.
std::string join(std::string folder, std::string_view name) {
    if (!folder.ends_with('/')) folder.push_back('/');
    folder.append(name);
    return folder;
}

}  // namespace

std::expected<std::string, std::string> base_dir_from(const BaseDirInputs& in, std::string_view fallback,
                                                      std::string_view what) {
    // Only an absolute value counts; an empty or relative one falls through to the home rule.
    if (in.xdg_home && in.xdg_home->starts_with('/')) {
        return join(*in.xdg_home, kAppIdentifier);
    }
    std::optional<std::string> home;
    if (in.home && !in.home->empty()) {
        home = in.home;
    } else if (in.passwd_home && !in.passwd_home->empty()) {
        home = in.passwd_home;
    }
    if (!home) {
        return std::unexpected("the " + std::string(what) + " folder cannot be determined: no home folder");
    }
    // For example, home "/home/u" with fallback ".cache" gives "/home/u/.cache/lu.morrowfell.app",
    // and a home of "/home/u/" gives the same, since join adds no second slash.
    return join(join(*home, fallback), kAppIdentifier);
}

std::expected<std::string, std::string> app_cache_dir() {
    return base_dir_from({env("XDG_CACHE_HOME"), env("HOME"), passwd_home()}, ".cache", "cache");
}

std::expected<std::string, std::string> app_data_dir() {
    return base_dir_from({env("XDG_DATA_HOME"), env("HOME"), passwd_home()}, ".local/share", "data");
}

}  // namespace mf::fw
