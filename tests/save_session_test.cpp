// save_session: the file on disk, and what each failure leaves behind.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "app/commands.hpp"
#include "app/session_file.hpp"
#include "support/planted_names.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

using test::ScratchFolder;

constexpr const char* kEmptyFile = "{\n  \"version\": 1,\n  \"photos\": {}\n}";
constexpr const char* kFile = ".morrowfell.json";
// What every save once went through.
constexpr const char* kOldTemp = ".morrowfell.json.tmp";

Session sample() {
    Session s;
    s.photos["IMG_0001.jpg"].level = "coeur";
    s.photos["IMG_0002.jpg"].comment = "  ";  // blank
    s.photos["IMG_0003.jpg"].emails = {"a@b.c"};
    return s;
}

std::string answer(const CommandResult& r) { return r ? *r : "error " + r.error(); }

// Runs `body` in a child process (optionally with a file-size limit, and
// without root's power to ignore permissions) and returns what it printed.
std::string in_child(const std::function<std::string()>& body, bool unprivileged, rlim_t file_size_limit = 0) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (unprivileged && ::geteuid() == 0) {
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
        }
        if (file_size_limit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // get EFBIG instead of being killed
            const rlimit lim{file_size_limit, file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
        }
        const std::string out = body();
        const ssize_t n = ::write(fds[1], out.data(), out.size());
        ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed " + std::to_string(status);
    return out;
}

TEST(SaveSession, WritesThePrettyFileAndAnswersNull) {
    ScratchFolder dir;
    EXPECT_EQ(answer(save_session(dir.path(), sample())), "null");
    EXPECT_EQ(dir.read(kFile),
              "{\n  \"version\": 1,\n  \"photos\": {\n"
              "    \"IMG_0001.jpg\": {\n      \"level\": \"coeur\"\n    },\n"
              "    \"IMG_0003.jpg\": {\n      \"emails\": [\n        \"a@b.c\"\n      ]\n    }\n  }\n}");
    EXPECT_EQ(dir.listing(), std::vector<std::string>{kFile}) << "no temporary file left";

    // All marks blank: the 34-byte file replaces the old one.
    Session blank;
    blank.photos["IMG_0001.jpg"].comment = "\n";
    EXPECT_EQ(answer(save_session(dir.path() + "/", blank)), "null");
    EXPECT_EQ(dir.read(kFile), kEmptyFile);
}

TEST(SaveSession, NewFileGetsReadWriteForAllLessTheMask) {
    ScratchFolder dir;
    const mode_t old = ::umask(027);
    const auto r = save_session(dir.path(), Session{});
    ::umask(old);
    ASSERT_EQ(answer(r), "null");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(kFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Before, every save went through ".morrowfell.json.tmp", opened with
// truncation and following links: a link there made a save overwrite a file
// outside the folder, and a FIFO there hung the save (and the window).
TEST(SaveSession, NothingPlantedInTheFolderIsWrittenThroughOrHangsTheSave) {
    for (int kind = 0; kind < 3; ++kind) {  // a link to a file, a dangling link, a FIFO
        ScratchFolder dir, outside;
        // The old fixed name, then the unique names the save will try first.
        std::vector<std::string> traps = test::next_temp_names(dir.file(kFile), 9);
        traps.insert(traps.begin(), dir.file(kOldTemp));
        test::plant_traps(traps, outside, kind);
        const std::string folder = dir.path();
        const std::string out = in_child(
            [&] {
                ::alarm(20);  // a hang fails the test instead of stalling it
                return answer(save_session(folder, sample()));
            },
            /*unprivileged=*/false);
        EXPECT_EQ(out, "null") << kind;
        EXPECT_EQ(dir.read(kFile), session_file_text(sample())) << kind;
        EXPECT_EQ(test::traps_changed(traps, outside, kind), "") << kind;
        EXPECT_EQ(dir.listing().size(), traps.size() + 1) << "no temporary file left";
    }
}

TEST(SaveSession, ALinkInTheSessionFilesPlaceIsReplacedNotWrittenThrough) {
    ScratchFolder dir, outside;
    outside.write("elsewhere.json", "not ours");
    dir.symlink(outside.file("elsewhere.json"), kFile);
    EXPECT_EQ(answer(save_session(dir.path(), sample())), "null");
    EXPECT_EQ(outside.read("elsewhere.json"), "not ours");
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file(kFile).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Before, two saves of one folder at once (two instances of the app) wrote
// into one temporary file and could leave a file that no longer parses.
TEST(SaveSession, TwoProcessesSavingAtOnceAlwaysLeaveAWholeFile) {
    ScratchFolder dir;
    Session big;
    for (int i = 0; i < 300; ++i) big.photos["IMG_" + std::to_string(1000 + i) + ".jpg"].comment = "long comment";
    const Session small = sample();
    const std::string folder = dir.path();
    const pid_t child = ::fork();
    if (child == 0) {
        for (int i = 0; i < 300; ++i)
            if (!write_session_file(folder, big, false)) ::_exit(1);
        ::_exit(0);
    }
    int unreadable = 0;
    for (int i = 0; i < 300; ++i) {
        if (!write_session_file(folder, small, false)) ++unreadable;
        const auto read = try_read_session_file(folder);
        if (!read || !*read) ++unreadable;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(unreadable, 0);
    const std::string last = dir.read(kFile);
    EXPECT_TRUE(last == session_file_text(big) || last == session_file_text(small));
    EXPECT_EQ(dir.listing(), std::vector<std::string>{kFile});
}

TEST(SaveSession, FlushedAndUnflushedWritesGiveTheSameBytes) {
    ScratchFolder a, b;
    ASSERT_TRUE(write_session_file(a.path(), sample(), true));
    ASSERT_TRUE(write_session_file(b.path(), sample(), false));
    EXPECT_EQ(a.read(kFile), b.read(kFile));
    EXPECT_EQ(a.read(kFile), session_file_text(sample()));
}

TEST(SaveSession, FolderGoneFailsAndCreatesNothing) {
    ScratchFolder parent;
    const std::string folder = parent.file("session");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    EXPECT_EQ(answer(save_session(folder, sample())), "error save_notes::No such file or directory (os error 2)");
    EXPECT_FALSE(parent.exists("session"));
}

TEST(SaveSession, FolderWithANulByteWritesNothing) {
    ScratchFolder dir;
    // Cut at the NUL, the path would name (and truncate) the file "victim".
    dir.write("victim", "precious");
    const std::string folder = dir.file("victim") + std::string("\0", 1) + "x";
    EXPECT_EQ(answer(save_session(folder, sample())), "error save_notes::Invalid argument (os error 22)");
    EXPECT_EQ(dir.read("victim"), "precious");
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"victim"});
}

TEST(SaveSession, FolderNotWritableFailsAndKeepsTheOldFile) {
    ScratchFolder dir;
    dir.write(kFile, "previous marks");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const std::string folder = dir.path();
    const std::string out = in_child([&] { return answer(save_session(folder, sample())); }, /*unprivileged=*/true);
    EXPECT_EQ(out, "error save_notes::Permission denied (os error 13)");
    EXPECT_EQ(dir.read(kFile), "previous marks");
    EXPECT_EQ(dir.listing(), std::vector<std::string>{kFile});
}

TEST(SaveSession, RenameFailingKeepsTheOldFileAndLeavesNoTemporary) {
    ScratchFolder dir;
    // A non-empty folder in the session file's place cannot be replaced.
    ASSERT_EQ(::mkdir(dir.file(kFile).c_str(), 0755), 0);
    dir.write(std::string(kFile) + "/inside", "kept");
    EXPECT_EQ(answer(save_session(dir.path(), sample())), "error save_notes::Is a directory (os error 21)");
    EXPECT_EQ(dir.read(std::string(kFile) + "/inside"), "kept");
    EXPECT_EQ(dir.listing(), std::vector<std::string>{kFile});
}

TEST(SaveSession, WriteStoppingPartWayKeepsTheOldFile) {
    ScratchFolder dir;
    const std::string old = session_file_text(sample());
    dir.write(kFile, old);
    Session big;
    for (int i = 0; i < 200; ++i) big.photos["IMG_" + std::to_string(1000 + i) + ".jpg"].level = "peut";
    const std::string folder = dir.path();
    const std::string out =
        in_child([&] { return answer(save_session(folder, big)); }, /*unprivileged=*/false, /*file_size_limit=*/1000);
    EXPECT_EQ(out, "error save_notes::File too large (os error 27)");
    EXPECT_EQ(dir.read(kFile), old);
    EXPECT_EQ(dir.listing(), std::vector<std::string>{kFile}) << "the partial temporary is removed";
}

}  // namespace
}  // namespace mf
