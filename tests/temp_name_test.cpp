// Our temporary names, and telling the ones a killed process left behind
// from the ones still being written.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "base/temp_name.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

using namespace std::chrono_literals;
using test::ScratchFolder;

std::string this_host() {
    char buf[HOST_NAME_MAX + 1] = {};
    ::gethostname(buf, sizeof buf - 1);
    return buf;
}

// A process id that was just in use and is no longer.
pid_t gone_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(TempName, NamesTheTargetHostAndProcessAndIsFreshEachTime) {
    const std::string a = temp_name_for("/raw/IMG_1.xmp");
    const std::string b = temp_name_for("/raw/IMG_1.xmp");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with("/raw/.IMG_1.xmp.~mf." + this_host() + "." + std::to_string(::getpid()) + "."));
    EXPECT_TRUE(a.ends_with(".tmp"));
    EXPECT_TRUE(temp_name_for("list.csv").starts_with(".list.csv.~mf."));
    // A long name is cut so the temporary still fits in a folder entry.
    const std::string long_name = temp_name_for("/raw/" + std::string(250, 'x'));
    EXPECT_LE(long_name.size() - std::string("/raw/").size(), 255u);
}

TEST(TempName, StaleWhenItsWriterIsGoneOrItIsOld) {
    const auto now = std::chrono::system_clock::now();
    const std::string host = this_host();
    const std::string me = std::to_string(::getpid());
    const std::string gone = std::to_string(gone_pid());
    const struct {
        const char* what;
        std::string name;
        std::chrono::seconds age;
        bool stale;
    } cases[] = {
        {"being written by a running process", ".A.xmp.~mf." + host + "." + me + ".3.tmp", 5s, false},
        {"its writer is gone", ".A.xmp.~mf." + host + "." + gone + ".3.tmp", 5s, true},
        {"another host: its process cannot be asked", ".A.xmp.~mf.other-host." + gone + ".3.tmp", 5s, false},
        {"another host, older than 10 minutes", ".A.xmp.~mf.other-host." + me + ".3.tmp", 601s, true},
        {"running writer but older than 10 minutes", ".A.xmp.~mf." + host + "." + me + ".3.tmp", 601s, true},
        {"a dotted host name", ".A.xmp.~mf.box.example.org." + gone + ".0.tmp", 601s, true},
        {"not ours: no mark", ".A.xmp." + gone + "-3.tmp", 3600s, false},
        {"not ours: not hidden", "A.xmp.~mf." + host + "." + gone + ".3.tmp", 3600s, false},
        {"not ours: no counter", ".A.xmp.~mf." + host + "." + gone + ".tmp", 3600s, false},
        {"not ours: a word for the process", ".A.xmp.~mf." + host + ".me.3.tmp", 3600s, false},
        {"not ours: another ending", ".A.xmp.~mf." + host + "." + gone + ".3.bak", 3600s, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_stale_temporary(c.name, now - c.age, now), c.stale) << c.what;
}

TEST(TempName, RemovesOnlyStaleRegularFilesOfOurs) {
    ScratchFolder folder;
    const std::string host = this_host();
    const std::string gone = std::to_string(gone_pid());
    const std::string left = ".A.xmp.~mf." + host + "." + gone + ".0.tmp";
    const std::string live = ".B.xmp.~mf." + host + "." + std::to_string(::getpid()) + ".1.tmp";
    folder.write(left, "half");
    folder.write(live, "being written");
    folder.write("notes.tmp", "someone else's");
    folder.make_folder(".C.xmp.~mf." + host + "." + gone + ".2.tmp");
    folder.symlink(folder.file("notes.tmp"), ".D.xmp.~mf." + host + "." + gone + ".3.tmp");
    remove_stale_temporaries(folder.path());
    EXPECT_FALSE(folder.exists(left));
    EXPECT_TRUE(folder.exists(live));
    EXPECT_TRUE(folder.exists("notes.tmp"));
    EXPECT_TRUE(folder.exists(".C.xmp.~mf." + host + "." + gone + ".2.tmp"));
    EXPECT_TRUE(folder.exists(".D.xmp.~mf." + host + "." + gone + ".3.tmp"));
    remove_stale_temporaries(folder.file("absent"));  // nothing to do, no failure
}

TEST(TempName, LooksLikeOursByTheNameAlone) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {".a.xmp.~mf.host.1.2.tmp", true},
        {".~mf..tmp", true},  // the form only: is_stale_temporary reads the rest
        {"a.xmp.~mf.host.1.2.tmp", false},
        {".a.xmp.~mf.host.1.2.TMP", false},
        {".a.xmp.host.1.2.tmp", false},
        {".a.xmp.~mf.host.1.2.tmp.jpg", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_temporary(c.name), c.ours) << c.name;
}

// With the names a listing found: only those are looked at, and only the
// stale regular files among them go.
TEST(TempName, RemovesOnlyTheStaleOnesOfTheNamesGiven) {
    ScratchFolder folder;
    const std::string host = this_host();
    const std::string gone = std::to_string(gone_pid());
    auto temp = [&](const std::string& target, const std::string& pid, int n) {
        return "." + target + ".~mf." + host + "." + pid + "." + std::to_string(n) + ".tmp";
    };
    const std::string named = temp("A.xmp", gone, 0);
    const std::string unnamed = temp("B.xmp", gone, 1);
    const std::string live = temp("C.xmp", std::to_string(::getpid()), 2);
    const std::string inside = temp("D.xmp", gone, 3);
    folder.write(named, "half");
    folder.write(unnamed, "half");
    folder.write(live, "being written");
    folder.make_folder("sub");
    folder.write("sub/" + inside, "half");
    folder.make_folder(temp("E.xmp", gone, 4));
    remove_stale_temporaries(
        folder.path(), {named, live, "sub/" + inside, temp("E.xmp", gone, 4), "notes.tmp", temp("F.xmp", gone, 5)});
    EXPECT_FALSE(folder.exists(named));
    EXPECT_TRUE(folder.exists(unnamed));
    EXPECT_TRUE(folder.exists(live));
    EXPECT_TRUE(folder.exists("sub/" + inside));
    EXPECT_TRUE(folder.exists(temp("E.xmp", gone, 4)));
    remove_stale_temporaries(folder.file("absent"), {named});  // nothing to do, no failure
}

}  // namespace
}  // namespace mf
