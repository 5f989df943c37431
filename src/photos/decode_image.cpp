#include "photos/decode_image.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd.hpp"
#include "base/json_write.hpp"
#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "photos/decode_jpeg.hpp"
#include "photos/decode_png.hpp"

namespace mf {

namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> path_extension(std::string_view path) {
    std::string_view last;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        const std::string_view part = path.substr(i, j - i);
        if (!part.empty() && part != ".") last = part;
        i = j + 1;
    }
    if (last.empty() || last == "..") return std::nullopt;
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view ext = last.substr(dot + 1);
    if (!is_well_formed_utf8(ext)) return std::nullopt;
    return std::string(ext);
}

bool is_png_extension(std::string_view extension) {
    return extension.size() == 3 && ascii_iequals(extension, "png");
}

std::expected<Picture, std::string> decode_image_file(const std::string& path, BudgetHold* hold) {
    const auto ext = path_extension(path);
    enum { Png, Jpeg } kind;
    if (ext && is_png_extension(*ext)) {
        kind = Png;
    } else if (ext && (ascii_iequals(*ext, "jpg") || ascii_iequals(*ext, "jpeg"))) {
        kind = Jpeg;
    } else if (ext) {
        return std::unexpected("The file extension \"" + *ext + "\" is not a supported image format");
    } else {
        return std::unexpected("The image format could not be determined from the file name");
    }
    if (path.find('\0') != std::string::npos)
        return std::unexpected("file name contained an unexpected NUL byte");
    const Fd fd = open_fd(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!fd) return std::unexpected(os_error_text(errno));
    return kind == Png ? decode_png(fd.get(), hold) : decode_jpeg_full(fd.get(), hold);
}

}  // namespace mf
