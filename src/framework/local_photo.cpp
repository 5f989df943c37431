#include "framework/local_photo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mf::fw {

std::string_view picture_type_of(std::string_view head) {
    if (head.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (head.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
    return {};
}

std::expected<LocalPhoto, Refusal> open_local_photo(const std::string& path) {
    constexpr Refusal not_found{404, "Not Found"};
    constexpr Refusal forbidden{403, "Forbidden"};
    constexpr Refusal unsupported{415, "Unsupported Media Type"};

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Fd fd = open_fd(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (!fd) return std::unexpected(errno == EACCES || errno == EPERM ? forbidden : not_found);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(not_found);
    // Back to blocking reads: the stream reader expects them, and a regular
    // file never makes a read wait for another process.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    char head[8];
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::pread(fd.get(), head + got, sizeof head - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const std::string_view type = picture_type_of(std::string_view(head, got));
    if (type.empty()) return std::unexpected(unsupported);
    return LocalPhoto{std::move(fd), static_cast<std::uint64_t>(st.st_size), type};
}

std::expected<std::string, Refusal> read_local_photo(const LocalPhoto& photo) {
    constexpr Refusal too_large{413, "Content Too Large"};
    constexpr Refusal unreadable{500, "Internal Server Error"};
    if (photo.size > kReadWholeLimit) return std::unexpected(too_large);
    std::string bytes(static_cast<std::size_t>(photo.size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(photo.fd.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(unreadable);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace mf::fw
