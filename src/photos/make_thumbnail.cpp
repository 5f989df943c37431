#include "photos/make_thumbnail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "base/atomic_write.hpp"
#include "base/fd.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"
#include "base/temp_name.hpp"
#include "photos/cache_key.hpp"
#include "photos/convert.hpp"
#include "photos/decode_image.hpp"
#include "photos/decode_jpeg.hpp"
#include "photos/encode_jpeg.hpp"
#include "photos/exif_orientation.hpp"
#include "photos/fit.hpp"
#include "photos/orient.hpp"

namespace mf {

namespace {

constexpr char kNulInPath[] = "file name contained an unexpected NUL byte";
// A worker keeps its last decode buffer up to this size for the next photo:
// fresh pages for every photo cost more than the rest of the pixel work.
constexpr std::size_t kKeptDecodeBuffer = 16u << 20;

thread_local std::vector<std::uint8_t> kept_decode_buffer;

// Creates `dir` and its missing parents (0777 less the umask); an existing
// folder is fine, an existing file is not.
std::expected<void, std::string> make_dirs(const std::string& dir) {
    if (dir.empty()) return {};
    if (::mkdir(dir.c_str(), 0777) == 0) return {};
    int err = errno;
    if (err == ENOENT) {
        std::string parent = dir;
        while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
        const auto slash = parent.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            if (auto up = make_dirs(parent.substr(0, slash)); !up) return up;
            if (::mkdir(dir.c_str(), 0777) == 0) return {};
            err = errno;
        }
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return std::unexpected(os_error_text(err));
}

std::optional<FileTime> modification_time(const struct stat& st) {
    const auto ns = st.st_mtim.tv_nsec;
    if (ns < 0 || ns > 999'999'999) return std::nullopt;
    return FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::uint32_t>(ns)};
}

struct Decoded {
    Picture picture;
    std::uint16_t orientation = 1;  // still to be applied
};

std::expected<Decoded, std::string> decode_jpeg_for_thumbnail(const std::string& path, BudgetHold& hold) {
    const Fd fd = open_fd(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!fd) return std::unexpected(os_error_text(errno));
    auto scaled = decode_jpeg_scaled(fd.get(), std::move(kept_decode_buffer), &hold);
    if (!scaled) return std::unexpected(scaled.error());
    Picture picture;
    if (scaled->needs_full_decode) {
        // CMYK: the general decoder at full size, chosen by the extension.
        auto full = decode_image_file(path, &hold);
        if (!full) return std::unexpected(full.error());
        picture = std::move(*full);
    } else {
        picture = std::move(scaled->picture);
    }
    return Decoded{std::move(picture), read_exif_orientation(path)};
}

std::expected<Decoded, std::string> decode_png_for_thumbnail(const std::string& path, BudgetHold& hold) {
    auto picture = decode_image_file(path, &hold);
    if (!picture) return std::unexpected(picture.error());
    return Decoded{std::move(*picture), 1};
}

// A process killed while writing a thumbnail leaves its temporary file in
// the cache; the first write of each process into a folder clears them.
void sweep_once(const std::string& folder) {
    static std::mutex mutex;
    static std::unordered_set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(folder).second) return;
    }
    remove_stale_temporaries(folder);
}

bool swaps_sides(std::uint16_t orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace

std::expected<std::string, std::string> make_thumbnail(const std::string& path, const std::string& thumb_folder) {
    if (path.find('\0') != std::string::npos) return std::unexpected(kNulInPath);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(os_error_text(errno));

    const std::string name =
        thumbnail_file_name(thumbnail_cache_key(path, static_cast<std::uint64_t>(st.st_size), modification_time(st)));
    std::string thumb_path = join_path(thumb_folder, name);
    if (thumb_folder.find('\0') != std::string::npos) return std::unexpected(kNulInPath);

    struct stat existing;
    if (::stat(thumb_path.c_str(), &existing) == 0) return thumb_path;

    if (auto made = make_dirs(thumb_folder); !made) return std::unexpected(made.error());
    sweep_once(thumb_folder);

    // Charged while the decoded pixels live (until the end of this job): the
    // workers together never decode more than the budget at once.
    BudgetHold hold(thumbnail_decode_budget());
    const auto ext = path_extension(path);
    auto decoded =
        ext && is_png_extension(*ext) ? decode_png_for_thumbnail(path, hold) : decode_jpeg_for_thumbnail(path, hold);
    if (!decoded) return std::unexpected(decoded.error());
    Picture picture = std::move(decoded->picture);
    const std::uint16_t orientation = decoded->orientation;

    // Turn upright, then fit when wider than 480. Both at once when fitting:
    // the same pixels, without turning the large picture.
    const std::uint32_t upright_width = swaps_sides(orientation) ? picture.height : picture.width;
    if (upright_width > kThumbMaxWidth) {
        Picture fitted = fit_thumbnail_oriented(picture, orientation);
        if (picture.px8.capacity() <= kKeptDecodeBuffer) kept_decode_buffer = std::move(picture.px8);
        picture = std::move(fitted);
    } else {
        picture = apply_exif_orientation(std::move(picture), orientation);
    }
    picture = to_rgb8(std::move(picture));

    auto encoded = encode_thumbnail_jpeg(picture);
    if (!encoded) return std::unexpected(encoded.error());
    // Through a temporary file: a request never sees a partly written
    // thumbnail, also when two requests for one photo race or a write fails.
    const std::string_view bytes(reinterpret_cast<const char*>(encoded->data()), encoded->size());
    if (auto written = write_file_atomic(thumb_path, bytes); !written) return std::unexpected(written.error());
    return thumb_path;
}

}  // namespace mf
