/*
 * Provides a scratch folder like the one in scratch_dir, plus helpers for folders, links, listings
 * and permissions. run_tool forks and executes a program with its stdout on a pipe. tool_available
 * searches PATH, and run_unprivileged runs a callback in a child as user and group 65534 when the
 * process is root, returning its text through a pipe.
 */
#include "support/scratch_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mf::test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mf-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // Tests may take permissions away; give them back so removal works.
    // Links are left alone: they may lead out of the folder.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(path_.c_str(), 0755);
    // Errors stay in `ec` so the destructor never throws.
    fs::remove_all(path_, ec);
}

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const {
    const std::string full = file(name);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
}

std::string ScratchFolder::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file(name));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ScratchFolder::exists(const std::string& name) const {
    struct stat st;
    return ::lstat(file(name).c_str(), &st) == 0;
}

std::string ScratchFolder::make_folder(const std::string& name) const {
    const std::string full = file(name);
    // Missing parents are made too, and an existing folder is not an error.
    fs::create_directories(full);
    return full;
}

void ScratchFolder::symlink(const std::string& target, const std::string& name) const {
    // The target is stored as given, so it may be relative or dangling.
    if (::symlink(target.c_str(), file(name).c_str()) != 0) throw std::runtime_error("symlink failed");
}

std::vector<std::string> ScratchFolder::listing() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path_.c_str());
    // An unreadable folder yields an empty list instead of throwing.
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

void ScratchFolder::open_to_everyone() const {
    ::chmod(path_.c_str(), 0777);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Links are skipped because chmod would follow them to their targets.
        if (it->is_symlink(ec)) continue;
        ::chmod(it->path().c_str(), it->is_directory(ec) ? 0777 : 0666);
    }
}

ToolRun run_tool(const std::vector<std::string>& argv) {
    ToolRun run;
    int pipefd[2];
    // O_CLOEXEC closes both pipe ends in the child at exec; dup2 gives stdout a copy without that
    // flag. On failure the result keeps status -1 and empty output.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return run;
    }
    if (pid == 0) {
        ::dup2(pipefd[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    char buf[4096];
    for (;;) {
        // End of file comes once every holder of the write end has closed it; a read interrupted
        // by a signal is retried.
        const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1. Exit 127, from a failed exec or from the tool itself, is
    // also reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.status == 127) run.status = -1;
    return run;
}

bool tool_available(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty PATH entries are skipped; access checks with the real user ID.
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string run_unprivileged(const std::function<std::string()>& body) {
    // Without root, permission checks already apply, so `body` runs in this process.
    if (::geteuid() != 0) return body();
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(pipefd[0]);
        // Groups and group ID are dropped before the user ID, since setgid fails once root is
        // given up. Exit code 3 marks that failure.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const std::string text = body();
        const char* p = text.data();
        std::size_t left = text.size();
        // Partial writes are resumed until all text is sent; a failed write exits with 4.
        while (left > 0) {
            const ssize_t n = ::write(pipefd[1], p, left);
            if (n <= 0) ::_exit(4);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipefd[1]);
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Any nonzero exit or signal throws, and the text read so far is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("unprivileged run failed");
    return text;
}

}  // namespace mf::test
