#pragma once
// Opening a local file for the asset scheme. A page may only ever see a
// photo: the file must be a regular file (a link to one counts, as links to
// photos are listed) whose first bytes are a JPEG or a PNG, whatever its name
// says. The file is opened without blocking, so a FIFO or a device named like
// a photo is refused at once instead of holding a thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/fd.hpp"

namespace mf::fw {

struct LocalPhoto {
    Fd fd;                       // positioned at the start
    std::uint64_t size = 0;
    std::string_view mime_type;  // "image/jpeg" or "image/png", from the bytes
};

// Why a file is not served: an HTTP status and its reason phrase.
struct Refusal {
    int status;
    const char* reason;
};

// The type of picture the bytes start with; empty when neither JPEG nor PNG.
std::string_view picture_type_of(std::string_view head);

// Opens `path` for serving (blocking only as long as reading a few bytes of a
// regular file can).
std::expected<LocalPhoto, Refusal> open_local_photo(const std::string& path);

// Photos up to this size are handed to the page whole, read at once.
inline constexpr std::uint64_t kReadWholeLimit = std::uint64_t{64} << 20;

// The whole content of an opened photo of at most kReadWholeLimit bytes, read
// from its start; shorter when the file shrank meanwhile.
std::expected<std::string, Refusal> read_local_photo(const LocalPhoto& photo);

}  // namespace mf::fw
