// The owned descriptor and folder listing: closed exactly once whatever
// path they take, opening that survives a signal, and reading at an offset.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "base/dir.hpp"
#include "base/fd.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int new_descriptor() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(Fd, ClosedOnceOnEveryPath) {
    int raw;
    {
        Fd fd(raw = new_descriptor());
        ASSERT_TRUE(fd);
    }
    EXPECT_FALSE(is_open(raw)) << "closed at the end of its scope";

    Fd a(raw = new_descriptor());
    Fd b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    const int other = new_descriptor();
    b = Fd(other);
    EXPECT_FALSE(is_open(raw)) << "the one replaced by a move is closed";
    EXPECT_TRUE(is_open(other));

    const int given = b.release();
    EXPECT_FALSE(b);
    b.reset();
    EXPECT_TRUE(is_open(given)) << "released: no longer ours to close";
    ::close(given);

    Fd c(new_descriptor());
    EXPECT_EQ(c.close(), 0);
    EXPECT_FALSE(c);
}

TEST(Fd, ClosingInPassingKeepsTheErrorBeingReported) {
    Fd fd(new_descriptor());
    errno = ENOSPC;
    fd.reset();
    EXPECT_EQ(errno, ENOSPC);
}

TEST(OpenDir, TheListingOwnsTheDescriptorOrClosesIt) {
    test::ScratchFolder folder;
    folder.write("a", "x");
    int raw = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    {
        const Dir dir = open_dir(Fd(raw));
        ASSERT_TRUE(dir);
        EXPECT_TRUE(is_open(raw)) << "kept open for the listing";
        int entries = 0;
        while (::readdir(dir.get())) ++entries;
        EXPECT_EQ(entries, 3);  // ".", "..", "a"
    }
    EXPECT_FALSE(is_open(raw)) << "closed with the listing";

    raw = ::open(folder.file("a").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(open_dir(Fd(raw)));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(is_open(raw)) << "a file is no listing, and is not leaked";

    EXPECT_FALSE(open_dir(folder.file("absent")));
    EXPECT_EQ(errno, ENOENT);
}

void on_signal(int) {}

// Opening a FIFO waits for its writer; a signal in between must not turn
// into a failed open.
TEST(OpenFd, RetriesWhenASignalInterrupts) {
    test::ScratchFolder folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct sigaction action {
    }, old{};
    action.sa_handler = on_signal;  // no SA_RESTART: the open returns EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);

    int opened = -2;
    int error = 0;
    std::thread reader([&] {
        Fd fd = open_fd(fifo, O_RDONLY | O_CLOEXEC);
        error = errno;
        opened = fd.get();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::pthread_kill(reader.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int writer = -1;
    for (int i = 0; i < 200 && writer < 0; ++i) {  // the reader is back in open: a writer pairs with it
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    if (writer >= 0) ::close(writer);
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GE(opened, 0) << "errno " << error;
}

// What comes back from where the read starts and how much it asks: all of
// it, what there is up to the file's end, nothing past it; the offset the
// descriptor reads from next stays where it was.
TEST(ReadAt, ReadsWhatTheFileHoldsFromTheOffset) {
    test::ScratchFolder folder;
    const Fd fd = open_fd(folder.write("ten", "0123456789"), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(fd);
    ASSERT_EQ(::lseek(fd.get(), 2, SEEK_SET), 2);
    struct Case {
        std::uint64_t at;
        std::size_t asked;
        std::string expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, 10, "0123456789"}, {3, 4, "3456"}, {7, 10, "789"}, {10, 4, ""}, {1000, 4, ""}, {4, 0, ""}}) {
        std::string out(c.asked, '?');
        const ReadAt r = read_at(fd.get(), c.at, out.data(), c.asked);
        EXPECT_EQ(r.error, 0) << c.at;
        EXPECT_EQ(out.substr(0, r.got), c.expected) << c.at;
    }
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 2);
}

TEST(ReadAt, AFailedReadGivesItsError) {
    test::ScratchFolder folder;
    const Fd dir = open_fd(folder.path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(dir);
    char out[4];
    const ReadAt r = read_at(dir.get(), 0, out, sizeof out);
    EXPECT_EQ(r.got, 0u);
    EXPECT_EQ(r.error, EISDIR);
}

}  // namespace
}  // namespace mf
