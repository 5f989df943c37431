// morrowfell-invoke as a process: requests on stdin, answers and events on stdout.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scratch_folder.hpp"
#include "support/watch_fixtures.hpp"

// The process environment is copied into the child's, with only XDG_CACHE_HOME replaced.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using mf::test::ScratchFolder;

const std::string kRunner = std::string(MF_BINARY_DIR) + "/morrowfell-invoke";

// The runner with pipes on stdin and stdout; killed if a test leaves it running.
class Runner {
public:
    // Both pipes are close-on-exec. dup2 onto 0 and 1 makes copies without that flag, so the
    // spawned runner keeps only its stdin and stdout from these pipes, and stderr is inherited as
    // it is.
    Runner(std::vector<std::string> args, const std::string& cache_home) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> argv_s{kRunner};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv and envp point into argv_s and env_s, which must outlive the posix_spawn call.
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        // XDG_CACHE_HOME comes first, and any inherited entry of that name is dropped, so the
        // runner's cache is the one given by the test.
        std::vector<std::string> env_s{"XDG_CACHE_HOME=" + cache_home};
        for (char** e = environ; *e; ++e) {
            if (!std::string_view(*e).starts_with("XDG_CACHE_HOME=")) env_s.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (auto& e : env_s) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn returns an error number instead of setting errno, so only rc is checked.
        int rc = ::posix_spawn(&pid_, kRunner.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends were closed just above. Otherwise read on out_ would not return 0 once
        // the runner exits, and line() would wait out its whole timeout.
        in_ = in[1];
        out_ = out[0];
        if (rc != 0) throw std::runtime_error("cannot start " + kRunner);
    }
    // Closing stdin comes first, then the runner is killed and reaped. After wait() sets pid_ to
    // -1, a finished runner is neither signalled nor waited for again.
    ~Runner() {
        close_input();
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // One request per line. A short write fails the test and returns from send at once.
    void send(const std::string& line) {
        std::string bytes = line + "\n";
        ASSERT_EQ(::write(in_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Closing stdin is how a test signals the end of its requests. in_ is set to -1, so a second
    // call does nothing.
    void close_input() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }

    // The next line, or nothing when the deadline passes or the output ends.
    std::optional<std::string> line(std::chrono::milliseconds timeout = 20s) {
        // buffer_ keeps bytes read past the last newline from one call to the next. At end of
        // output, bytes after the last newline are not returned.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            // The time left is recomputed on each round, so the total wait never passes the
            // timeout.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            // A poll result of 0 (timeout) or -1 (interruption or error) only loops back to check
            // the deadline.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            ssize_t n = ::read(out_, buf, sizeof buf);
            // 0 means the runner closed its stdout, and -1 is a read error. Both end the output.
            if (n <= 0) return std::nullopt;
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Every remaining line, then the exit status.
    std::vector<std::string> rest() {
        // Each line gets the default 20 s, so collecting stops at end of output or after a 20 s
        // silence.
        std::vector<std::string> lines;
        while (auto l = line()) lines.push_back(*l);
        return lines;
    }
    // A runner ended by a signal gives -1 instead of an exit code.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// Eleven requests give ten answers, in request order: the empty line gets none. An unreadable
// envelope is answered with a null id, and so is id 4, whose cmd is not a string. Command names
// are case-sensitive, an unknown extra argument is ignored, and the unknown name for id 7 comes
// back escaped.
TEST(Invoke, AnswersEachLineInOrderAndSurvivesBadLines) {
    ScratchFolder dir;
    Runner runner({}, dir.file("cache"));
    const char* requests[] = {
        R"({"id": 1, "cmd": "list_monitors"})",
        R"(this is not json)",
        R"({"id": 2, "cmd": "open_tv", "args": {"monitor": 1.5}})",
        R"([1, 2])",
        R"({"cmd": "close_tv"})",
        R"({"id": 3, "cmd": "Open_tv", "args": {}})",
        R"({"id": 4, "cmd": 5})",
        R"({"id": 5, "cmd": "stop_watching", "args": {"x": 1}})",
        "",
        R"({"id": 6, "cmd": "open_folder", "args": {"watch": true}})",
        R"({"id": 7, "cmd": "a\"b\\c\nd"})",
    };
    for (const char* r : requests) runner.send(r);
    // End of input lets the runner finish and exit, so rest() ends at end of output rather than at
    // its timeout.
    runner.close_input();
    std::vector<std::string> want = {
        R"({"id":1,"ok":[]})",
        R"({"id":null,"err":"the line is not JSON"})",
        R"({"id":2,"err":"invalid args `monitor` for command `open_tv`: invalid type: floating point `1.5`, expected usize"})",
        R"({"id":null,"err":"the line is not a JSON object"})",
        R"({"id":null,"err":"the request has no integer `id`"})",
        R"({"id":3,"err":"Command Open_tv not found"})",
        R"({"id":null,"err":"the request has no string `cmd`"})",
        R"({"id":5,"ok":null})",
        R"({"id":6,"err":"invalid args `folder` for command `open_folder`: command open_folder missing required key folder"})",
        R"({"id":7,"err":"Command a\"b\\c\nd not found"})",
    };
    EXPECT_EQ(runner.rest(), want);
    EXPECT_EQ(runner.wait(), 0);
}

// The thumbnail is for a file that does not exist, and input ends right after the request. The
// runner must still print the error answer before exiting with 0.
TEST(Invoke, WaitsForAThumbnailStillUnderWayAtTheEndOfInput) {
    ScratchFolder dir;
    Runner runner({}, dir.file("cache"));
    runner.send(R"({"id": 9, "cmd": "thumbnail", "args": {"path": ")" + (dir.file("none.jpg")) + R"("}})");
    runner.close_input();
    auto lines = runner.rest();
    ASSERT_EQ(lines.size(), 1u);
    auto answer = json::parse(lines[0]);
    EXPECT_EQ(answer.at("id"), 9);
    EXPECT_TRUE(answer.at("err").is_string());
    EXPECT_EQ(runner.wait(), 0);
}

TEST(Invoke, PrintsEventsOfAWatchedFolderWhileLingering) {
    ScratchFolder dir;
    std::string shoot = dir.make_folder("shoot");
    // --linger 0.5 keeps the runner watching after its input ends.
    Runner runner({"--linger", "0.5"}, dir.file("cache"));
    runner.send(json{{"id", 1}, {"cmd", "open_folder"}, {"args", {{"folder", shoot}, {"watch", true}}}}.dump());
    auto opened = runner.line();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(json::parse(*opened).contains("ok")) << *opened;

    dir.write("shoot/new.jpg", mf::test::jpeg_bytes());
    // A longer wait, because the event depends on the folder watch noticing the new file.
    auto event = runner.line(30s);
    ASSERT_TRUE(event) << "no photo-added event";
    auto e = json::parse(*event);
    EXPECT_EQ(e.at("event"), "photo-added");
    EXPECT_EQ(e.at("payload").at("name"), "new.jpg");
    EXPECT_EQ(e.at("payload").at("path"), shoot + "/new.jpg");
    // The raw text must also have this key order and compact form, not just this content.
    EXPECT_TRUE(event->starts_with(R"({"event":"photo-added","payload":{"name":"new.jpg","path":)"));

    runner.close_input();
    EXPECT_TRUE(runner.rest().empty());
    EXPECT_EQ(runner.wait(), 0);
}

// Each bad option must make the runner exit with 2 and print nothing on stdout. A non-number, a
// missing value, an unknown flag and a negative linger are all refused.
TEST(Invoke, RefusesABadOption) {
    ScratchFolder dir;
    for (auto args :
         std::vector<std::vector<std::string>>{{"--linger", "soon"}, {"--linger"}, {"--fast"}, {"--linger", "-1"}}) {
        Runner runner(args, dir.file("cache"));
        runner.close_input();
        EXPECT_TRUE(runner.rest().empty());
        EXPECT_EQ(runner.wait(), 2) << args[0];
    }
}

}  // namespace
