#pragma once
// Opening a local file for the asset scheme. A page may only ever see a
// photo: the file must be a regular file (a link to one counts, as links to
// photos are listed) whose first bytes are a JPEG or a PNG, whatever its name
// says, and whose size and pixel size the web view can take. The file is
// opened without blocking, so a FIFO or a device named like a photo is
// refused at once instead of holding a thread.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/fd.hpp"

namespace mf::fw {

// What the web view is given at most. It decodes a picture whole, at four
// bytes a pixel, in the page process that both windows share, and first holds
// the file's bytes there: a fake or giant photo (a 2 GiB file, a header
// claiming 65,500 x 65,500 pixels) would take gigabytes and freeze both
// windows. The largest camera JPEGs are about 100 megapixels and 80 MB, and
// medium-format backs reach 150 megapixels; these bounds allow for them
// and keep one decoded photo within 640 MB.
inline constexpr std::uint64_t kMaxPhotoBytes = std::uint64_t{192} << 20;  // 192 MiB
inline constexpr std::uint64_t kMaxPhotoPixels = 160'000'000;

struct LocalPhoto {
    Fd fd;  // positioned at the start
    std::uint64_t size = 0;
    std::string_view mime_type;  // "image/jpeg" or "image/png", from the bytes
};

// Why a file is not served: an HTTP status and its reason phrase.
struct Refusal {
    int status;
    const char* reason;
};

// Opens `path` for serving. Refuses at once, before reading more than the
// header, a file larger than kMaxPhotoBytes and a photo whose header gives no
// pixel size or more than kMaxPhotoPixels. Blocks only as long as reading a
// few bytes of a regular file can.
std::expected<LocalPhoto, Refusal> open_local_photo(const std::string& path);

// Photos up to this size may be handed to the page whole, read at once.
inline constexpr std::uint64_t kReadWholeLimit = std::uint64_t{64} << 20;

// The bytes of photos read whole and not yet let go of, across all requests,
// kept under a cap: a photo that does not fit now is streamed from its file
// instead, so many large photos asked at once cannot fill the memory.
class PhotoMemoryCap {
public:
    explicit PhotoMemoryCap(std::uint64_t cap) : cap_(cap) {}
    PhotoMemoryCap(const PhotoMemoryCap&) = delete;
    PhotoMemoryCap& operator=(const PhotoMemoryCap&) = delete;

    // Takes `bytes` when they fit under the cap with what is in use already.
    bool try_take(std::uint64_t bytes);
    void give_back(std::uint64_t bytes);
    std::uint64_t in_use() const { return in_use_.load(); }
    std::uint64_t cap() const { return cap_; }

private:
    const std::uint64_t cap_;
    std::atomic<std::uint64_t> in_use_{0};
};

// The cap of the application's asset scheme: four photos at the read-whole limit.
inline constexpr std::uint64_t kPhotoMemoryCapBytes = std::uint64_t{256} << 20;

// A photo read whole, with its share of the cap, given back when dropped.
class WholePhoto {
public:
    WholePhoto(PhotoMemoryCap& from, std::uint64_t taken) : from_(&from), taken_(taken) {}
    WholePhoto(const WholePhoto&) = delete;
    WholePhoto& operator=(const WholePhoto&) = delete;
    ~WholePhoto() { from_->give_back(taken_); }

    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
    PhotoMemoryCap* from_;
    std::uint64_t taken_;
};

// Reads an opened photo whole: every byte from its start, shorter when the
// file shrank meanwhile. A null photo when it is larger than kReadWholeLimit
// or does not fit under `cap` now: stream it from the file instead. A failed
// read is a refusal.
std::expected<std::unique_ptr<WholePhoto>, Refusal> read_local_photo(const LocalPhoto& photo, PhotoMemoryCap& cap);

}  // namespace mf::fw
