#include "photos/photo_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <string_view>
#include <utility>

#include "base/json_write.hpp"
#include "base/path_name.hpp"
#include "base/utf8.hpp"

namespace mf {

namespace {

std::uint64_t mtime_millis(const struct stat& st) {
    const auto sec = st.st_mtim.tv_sec;
    const auto nsec = st.st_mtim.tv_nsec;
    if (sec < 0 || nsec < 0 || nsec >= 1'000'000'000) return 0;  // before the epoch, or no valid time
    const auto s = static_cast<std::uint64_t>(sec);
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (s > (kMax - 999) / 1000) return kMax;
    return s * 1000 + static_cast<std::uint64_t>(nsec) / 1'000'000;
}

}  // namespace

namespace {

std::optional<Photo> photo_of(const struct stat& st, std::string path) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    const std::string_view name = last_component(path);
    if (name.empty()) return std::nullopt;
    Photo photo{utf8_lossy(name), {}, mtime_millis(st)};
    // A well-formed path is kept as it is, without a copy.
    photo.path = is_well_formed_utf8(path) ? std::move(path) : utf8_lossy(path);
    return photo;
}

}  // namespace

std::optional<Photo> photo_from_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) return std::nullopt;  // the system would see a shorter path
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;  // follows links
    return photo_of(st, path);
}

std::optional<Photo> photo_in_folder(int dir_fd, const char* name, std::string path) {
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, 0) != 0) return std::nullopt;  // follows links
    return photo_of(st, std::move(path));
}

}  // namespace mf
