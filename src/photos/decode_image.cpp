/*
 * Picks a decoder from a file's extension and runs it on the opened file. path_extension takes the
 * extension of the last path component and refuses text that is not UTF-8. decode_image_file sends
 * png to the PNG decoder and jpg or jpeg to the full-size JPEG decoder, refusing other or missing
 * extensions before it opens anything. The optional budget hold is passed through to the decoder.
 */
#include "photos/decode_image.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd.hpp"
#include "base/json_write.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"
#include "base/utf8.hpp"
#include "photos/decode_jpeg.hpp"
#include "photos/decode_png.hpp"

namespace mf {

std::optional<std::string> path_extension(std::string_view path) {
    const std::string_view last = last_component(path);
    const std::string_view ext = file_extension(last);
    // An empty extension counts as absent only when the stem is the whole component.
    if (ext.empty() && file_stem(last) == last) return std::nullopt;  // no "." to start one
    if (!is_well_formed_utf8(ext)) return std::nullopt;
    return std::string(ext);
}

bool is_png_extension(std::string_view extension) { return extension_is(extension, "png"); }

std::expected<Picture, std::string> decode_image_file(const std::string& path, BudgetHold* hold) {
    const auto ext = path_extension(path);
    enum { Png, Jpeg } kind;
    // Extensions are compared with extension_is, so "PNG" and "Jpeg" select a decoder too.
    if (ext && is_png_extension(*ext)) {
        kind = Png;
    } else if (ext && (extension_is(*ext, "jpg") || extension_is(*ext, "jpeg"))) {
        kind = Jpeg;
    } else if (ext) {
        return std::unexpected("The file extension \"" + *ext + "\" is not a supported image format");
    } else {
        return std::unexpected("The image format could not be determined from the file name");
    }
    // A NUL would cut the name short once it is handed to open, so such a path is refused.
    if (path.find('\0') != std::string::npos) return std::unexpected("file name contained an unexpected NUL byte");
    // O_NONBLOCK keeps the open of a FIFO or device from blocking. O_CLOEXEC keeps the descriptor
    // out of child processes.
    const Fd fd = open_fd(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!fd) return std::unexpected(os_error_text(errno));
    return kind == Png ? decode_png(fd.get(), hold) : decode_jpeg_full(fd.get(), hold);
}

}  // namespace mf
