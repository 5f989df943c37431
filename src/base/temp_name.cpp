/*
 * Builds hidden temporary names next to a target and sweeps away the ones left behind. Each name
 * records host, process id and a per-process counter; is_stale_temporary parses these back from
 * the end and calls a file stale when it is older than the age limit, or when a process that no
 * longer exists on this host wrote it. The sweeps first filter names with the cheap
 * looks_like_temporary test, then stat each candidate without following links and unlink only
 * regular files.
 */
#include "base/temp_name.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/dir.hpp"
#include "base/fd.hpp"

namespace mf {

namespace {

constexpr std::string_view kMark = ".~mf.";
constexpr std::string_view kEnd = ".tmp";

// Read once; a host name never holds "~", so the mark is found from the end.
const std::string& host_name() {
    // Initialised once as a function-local static. The buffer is zero-filled and gethostname gets
    // one byte less, so the text stays terminated even when truncated; a failure or an empty name
    // falls back to "localhost". A '/' would split the path and a '~' could fake the mark, so both
    // become '_'.
    static const std::string name = [] {
        char buf[HOST_NAME_MAX + 1] = {};
        if (::gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return std::string("localhost");
        std::string host(buf);
        for (char& c : host)
            if (c == '/' || c == '~') c = '_';
        return host;
    }();
    return name;
}

// Shared by all threads; fetch_add hands each call in this process its own number, so two writes
// to the same target never get the same name.
std::atomic<unsigned> counter{0};

template <class T>
bool parse_number(std::string_view text, T& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Signal 0 only checks that the process exists: ESRCH means none does, while EPERM (alive, owned
// by another user) counts as running. A pid of 0 or below would address process groups, so it is
// never judged gone.
bool process_is_gone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string temp_name_for(const std::string& target) {
    const auto slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > 150) base.resize(150);  // the decoration must stay within NAME_MAX
    // Example: "/p/IMG_1.jpg" gives "/p/.IMG_1.jpg.~mf.<host>.4321.7.tmp".
    std::string name = prefix + "." + base;
    name += kMark;
    name += host_name();
    name += "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + std::string(kEnd);
    return name;
}

bool is_stale_temporary(const std::string& name, std::chrono::system_clock::time_point modified,
                        std::chrono::system_clock::time_point now, std::chrono::seconds max_age) {
    std::string_view rest = name;
    if (!rest.starts_with('.') || !rest.ends_with(kEnd)) return false;
    rest.remove_suffix(kEnd.size());
    // The last mark is ours, since the host part after it holds no '~'; a mark at 0 leaves no
    // target name before it.
    const auto mark = rest.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view tail = rest.substr(mark + kMark.size());  // <host>.<pid>.<n>
    // The counter and then the pid are peeled off from the right, so a host name with dots still
    // parses; a name that fails to parse is never stale.
    const auto n_dot = tail.rfind('.');
    if (n_dot == std::string_view::npos) return false;
    unsigned long n;
    if (!parse_number(tail.substr(n_dot + 1), n)) return false;
    tail = tail.substr(0, n_dot);
    const auto pid_dot = tail.rfind('.');
    if (pid_dot == std::string_view::npos) return false;
    pid_t pid;
    if (!parse_number(tail.substr(pid_dot + 1), pid)) return false;
    const std::string_view host = tail.substr(0, pid_dot);

    // Age alone decides first, whatever host wrote the file; a younger file is stale only when
    // this host's writer process is gone.
    if (now - modified > max_age) return true;
    return host == host_name() && process_is_gone(pid);
}

bool looks_like_temporary(std::string_view name) {
    return name.starts_with('.') && name.ends_with(kEnd) && name.find(kMark) != std::string_view::npos;
}

namespace {

// Removes `name` from the folder open as `dir_fd` when it is a stale temporary.
void remove_if_stale(int dir_fd, const std::string& name, std::chrono::system_clock::time_point now) {
    struct stat st;
    // AT_SYMLINK_NOFOLLOW judges a link itself, not its target, and anything but a regular file is
    // kept.
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
    const auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (is_stale_temporary(name, modified, now)) ::unlinkat(dir_fd, name.c_str(), 0);
}

}  // namespace

void remove_stale_temporaries(const std::string& folder) {
    // An empty folder text means the working folder.
    const Dir dir = open_dir(open_fd(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return;
    const int dir_fd = ::dirfd(dir.get());
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(dir.get())) {
        if (looks_like_temporary(entry->d_name)) remove_if_stale(dir_fd, entry->d_name, now);
    }
}

void remove_stale_temporaries(const std::string& folder, const std::vector<std::string>& names) {
    if (names.empty()) return;
    const Fd dir = open_fd(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!dir) return;
    const auto now = std::chrono::system_clock::now();
    for (const std::string& name : names) {
        // A name holding '/' is skipped, so unlinkat never reaches outside the opened folder.
        if (looks_like_temporary(name) && name.find('/') == std::string::npos) remove_if_stale(dir.get(), name, now);
    }
}

}  // namespace mf
