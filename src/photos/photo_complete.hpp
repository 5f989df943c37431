#pragma once
// Whether a photo file is completely written, judged from its structure: a
// JPEG by the end-of-image marker that ends its main image (marker segments
// walked to the scan, the marker found in the entropy-coded data) and by every
// image of its multi-picture index lying whole within the file; a PNG by its
// chunks leading to IEND. The type is taken from the bytes, not the name.
// 64 KiB of zero bytes in a row in a JPEG's entropy-coded data are bytes not
// written yet (a file whose size was set first), whatever follows them.

#include <cstdint>
#include <optional>
#include <string>

namespace mf {

enum class Completeness {
    complete,    // the whole image is there
    incomplete,  // a JPEG or PNG (or the start of one) that does not reach its end
    unknown,     // neither format, or the bytes could not be read
};

// Reads the open file `fd` of `size` bytes (only what the walk needs: the
// segment headers and the entropy-coded data of a JPEG, the chunk headers of
// a PNG). A read that fails or comes up short answers `incomplete`.
Completeness photo_completeness(int fd, std::uint64_t size);

// Opens the path without blocking and judges it; a path that cannot be opened
// or is not a regular file is `unknown`. Nothing when the system is out of
// descriptors or memory: no verdict now, ask again later.
std::optional<Completeness> photo_completeness(const std::string& path);

}  // namespace mf
