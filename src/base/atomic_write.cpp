#include "base/atomic_write.hpp"

#include <cerrno>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"
#include "base/regular_file.hpp"
#include "base/temp_name.hpp"

namespace mf {

namespace {

// The temporary file: closed, then removed unless it became the target.
struct TempFile {
    Fd fd;
    std::string path;
    ~TempFile() {
        fd.reset();
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// The permission bits of the regular file at `path` (a link is not followed).
std::optional<mode_t> regular_file_mode(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
}

// Opens a new temporary file next to `target`; errno is set on failure.
bool open_temp(const std::string& target, TempFile& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temp_name_for(target);
        Fd fd = open_fd(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd) {
            temp.fd = std::move(fd);
            temp.path = std::move(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sync_unsupported(int err) { return err == EINVAL || err == ENOTSUP || err == ENOSYS || err == EROFS; }

void sync_folder(const std::string& folder) {
    const Fd fd = open_fd(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd) ::fsync(fd.get());
}

}  // namespace

std::expected<bool, std::string> write_file_atomic(const std::string& path, std::string_view data,
                                                   const WriteOptions& options) {
    // The system stops a path at its first NUL byte: that would be another file.
    if (path.find('\0') != std::string::npos) return std::unexpected(os_error_text(EINVAL));
    TempFile temp;
    if (!open_temp(path, temp)) return std::unexpected(os_error_text(errno));

    // Best effort: the content matters, not the bits.
    if (const auto mode = regular_file_mode(path)) ::fchmod(temp.fd.get(), *mode);

    if (!write_all(temp.fd.get(), data)) return std::unexpected(os_error_text(errno));
    // Without this flush a power cut shortly after the rename can leave an
    // empty file on delayed-allocation file systems.
    if (options.durable && ::fsync(temp.fd.get()) != 0 && !sync_unsupported(errno))
        return std::unexpected(os_error_text(errno));
    // A failed close can be a lost write; an interrupted one has closed.
    if (temp.fd.close() != 0 && errno != EINTR) return std::unexpected(os_error_text(errno));

    if (options.keep_existing) {
        if (::renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) return false;
            if (errno != EINVAL && errno != ENOSYS) return std::unexpected(os_error_text(errno));
            // The file system cannot refuse to replace: check, then rename.
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0) return false;
            if (::rename(temp.path.c_str(), path.c_str()) != 0) return std::unexpected(os_error_text(errno));
        }
    } else if (::rename(temp.path.c_str(), path.c_str()) != 0) {
        return std::unexpected(os_error_text(errno));
    }
    temp.path.clear();  // it is the file now

    // The content is in place; a folder that refuses the flush (some network
    // or FUSE file systems) must not turn a written file into a reported failure.
    if (options.durable) sync_folder(folder_of(path));
    return true;
}

std::expected<std::string, std::string> read_whole_file(const std::string& path, const ReadOptions& options) {
    int flags = 0;
    if (options.regular_only) flags = O_NONBLOCK | O_NOCTTY | (options.follow_link ? 0 : O_NOFOLLOW);
    const Fd fd = open_fd(path, O_RDONLY | O_CLOEXEC | flags);
    if (!fd) {
        const int err = errno;
        // O_NOFOLLOW refuses a link with ELOOP: say what it is.
        if (err == ELOOP && options.regular_only && !options.follow_link && file_kind_at(path) == FileKind::link)
            return std::unexpected(not_regular_text(path, FileKind::link));
        return std::unexpected(os_error_text(err));
    }
    const auto too_large = [&] {
        return path + ": larger than " + std::to_string(options.max_bytes >> 20) + " MiB, not read";
    };
    std::string text;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(os_error_text(errno));
    if (options.regular_only && !S_ISREG(st.st_mode))
        return std::unexpected(not_regular_text(path, kind_of_mode(st.st_mode)));
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<std::uint64_t>(st.st_size) > options.max_bytes) return std::unexpected(too_large());
        text.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error_text(errno));
        }
        if (n == 0) break;
        // It may have grown since fstat.
        if (text.size() + static_cast<std::size_t>(n) > options.max_bytes) return std::unexpected(too_large());
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace mf
