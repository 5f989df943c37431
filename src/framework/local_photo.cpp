#include "framework/local_photo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/picture_header.hpp"

namespace mf::fw {

std::expected<LocalPhoto, Refusal> open_local_photo(const std::string& path) {
    constexpr Refusal not_found{404, "Not Found"};
    constexpr Refusal forbidden{403, "Forbidden"};
    constexpr Refusal too_large{413, "Content Too Large"};
    constexpr Refusal unsupported{415, "Unsupported Media Type"};

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Fd fd = open_fd(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (!fd) return std::unexpected(errno == EACCES || errno == EPERM ? forbidden : not_found);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(not_found);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxPhotoBytes) return std::unexpected(too_large);
    // Back to blocking reads: the stream reader expects them, and a regular
    // file never makes a read wait for another process.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    const PictureHeader header = read_picture_header(fd.get(), size);
    if (header.format == PictureFormat::none) return std::unexpected(unsupported);
    // No pixel size is no picture the web view could show either.
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (pixels == 0) return std::unexpected(unsupported);
    if (pixels > kMaxPhotoPixels) return std::unexpected(too_large);
    return LocalPhoto{std::move(fd), size, header.format == PictureFormat::jpeg ? "image/jpeg" : "image/png"};
}

bool PhotoMemoryCap::try_take(std::uint64_t bytes) {
    std::uint64_t now = in_use_.load();
    do {
        if (bytes > cap_ || now > cap_ - bytes) return false;
    } while (!in_use_.compare_exchange_weak(now, now + bytes));
    return true;
}

void PhotoMemoryCap::give_back(std::uint64_t bytes) { in_use_.fetch_sub(bytes); }

std::expected<std::unique_ptr<WholePhoto>, Refusal> read_local_photo(const LocalPhoto& photo, PhotoMemoryCap& cap) {
    constexpr Refusal unreadable{500, "Internal Server Error"};
    if (photo.size > kReadWholeLimit || !cap.try_take(photo.size)) return nullptr;
    // Made first, so the share goes back whatever happens below.
    auto whole = std::make_unique<WholePhoto>(cap, photo.size);
    std::string& bytes = whole->bytes();
    bytes.resize(static_cast<std::size_t>(photo.size));
    const ReadAt read = read_at(photo.fd.get(), 0, bytes.data(), bytes.size());
    if (read.error != 0) return std::unexpected(unreadable);
    bytes.resize(read.got);  // shorter when the file shrank since it was opened
    return whole;
}

}  // namespace mf::fw
