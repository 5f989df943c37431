#include "photos/photo_complete.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "base/fd.hpp"

namespace mf {

namespace {

constexpr std::size_t kWindow = std::size_t{256} * 1024;
// Zero bytes in a row in entropy-coded data: a file whose size was set before
// its bytes were written, not a picture. Every such run holds a whole block
// of half its length that starts at a multiple of that half, so probing one
// byte per block finds them all.
constexpr std::uint64_t kZeroRun = std::uint64_t{64} * 1024;
constexpr std::uint64_t kZeroProbe = kZeroRun / 2;

// Reads the file through one window that moves forward with the walk, so a
// photo costs a few dozen reads of the page cache, never a whole-file buffer.
class Reader {
public:
    Reader(int fd, std::uint64_t size, std::uint8_t* buffer) : fd_(fd), size_(size), buf_(buffer) {}

    std::uint64_t size() const { return size_; }
    bool failed() const { return failed_; }

    // Makes [at, at + n) readable (n at most the window); null when it lies
    // beyond the file or the read failed.
    const std::uint8_t* view(std::uint64_t at, std::size_t n) {
        if (at > size_ || n > size_ - at) return nullptr;
        if (at >= base_ && at + n <= base_ + len_) return buf_ + (at - base_);
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - at));
        const std::size_t got = read_at(fd_, at, buf_, want).got;
        base_ = at;
        len_ = got;
        if (got < n) {
            failed_ = true;  // shrunk under us or unreadable: not whole now
            return nullptr;
        }
        return buf_ + (at - base_);
    }

    std::optional<std::uint8_t> byte(std::uint64_t at) {
        const std::uint8_t* p = view(at, 1);
        if (!p) return std::nullopt;
        return *p;
    }

    // In entropy-coded data from `from`: the position of the FF that begins
    // the next marker before `limit` (fill bytes FF skipped; FF 00 is a data
    // byte, FF D0-D7 a restart marker), or nothing when the data runs out or
    // holds kZeroRun zero bytes in a row (not written yet).
    std::optional<std::uint64_t> next_marker(std::uint64_t from, std::uint64_t limit) {
        // The zero probes of the data up to `upto`, taken while the window
        // still holds it.
        std::uint64_t probe = (from + kZeroProbe - 1) / kZeroProbe * kZeroProbe;
        auto unwritten_before = [&](std::uint64_t upto) {
            for (; probe < upto; probe += kZeroProbe)
                if (zero_run_at(probe, from, limit)) return true;
            return false;
        };
        std::uint64_t pos = from;
        while (pos < limit) {
            if (!(pos >= base_ && pos < base_ + len_) && !view(pos, 1)) return std::nullopt;
            const std::uint8_t* p = buf_ + (pos - base_);
            const std::uint8_t* end = p + std::min<std::uint64_t>(base_ + len_ - pos, limit - pos);
            const std::uint8_t* q = p;
            // The common case in one window: memchr from FF to FF.
            while ((q = static_cast<const std::uint8_t*>(std::memchr(q, 0xFF, static_cast<std::size_t>(end - q))))) {
                const std::uint8_t* r = q + 1;
                while (r < end && *r == 0xFF) ++r;
                if (r == end) break;
                if (*r == 0x00 || (*r >= 0xD0 && *r <= 0xD7)) {
                    q = r + 1;
                    continue;
                }
                const std::uint64_t at = pos + static_cast<std::uint64_t>(r - 1 - p);
                if (unwritten_before(at)) return std::nullopt;
                return at;
            }
            if (!q) {
                pos += static_cast<std::uint64_t>(end - p);
                if (unwritten_before(pos)) return std::nullopt;
                continue;
            }
            // A run of FF reaches the window's end: follow it byte by byte.
            if (unwritten_before(pos + static_cast<std::uint64_t>(q - p))) return std::nullopt;
            std::uint64_t r = pos + static_cast<std::uint64_t>(q - p) + 1;
            std::optional<std::uint8_t> code;
            while ((code = byte(r)) && *code == 0xFF && r < limit) ++r;
            if (!code || r >= limit) return std::nullopt;
            if (*code != 0x00 && !(*code >= 0xD0 && *code <= 0xD7)) return r - 1;
            pos = r + 1;
        }
        return std::nullopt;
    }

private:
    // [at, at + n) from the window when it holds them, else read into
    // `scratch` (the window stays); null when they cannot all be read.
    const std::uint8_t* peek(std::uint64_t at, std::size_t n, std::uint8_t* scratch) {
        if (at >= base_ && at + n <= base_ + len_) return buf_ + (at - base_);
        return read_at(fd_, at, scratch, n).got == n ? scratch : nullptr;
    }

    // Zero bytes in a row from `at` on (forward) or before `at` (backward),
    // within [lo, hi), counting no further than kZeroRun.
    std::uint64_t zeros(std::uint64_t at, std::uint64_t lo, std::uint64_t hi, bool forward) {
        std::array<std::uint8_t, 4096> scratch;
        std::uint64_t n = 0;
        while (n < kZeroRun) {
            // What is left on this side: [at + n, hi) or [lo, at - n).
            const std::uint64_t left = forward ? (at + n < hi ? hi - (at + n) : 0) : (at - n > lo ? at - n - lo : 0);
            if (left == 0) return n;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>({scratch.size(), left, kZeroRun - n}));
            const std::uint64_t from = forward ? at + n : at - n - want;
            const std::uint8_t* p = peek(from, want, scratch.data());
            if (!p) return n;
            std::size_t k = 0;
            if (forward) {
                while (k < want && p[k] == 0) ++k;
            } else {
                while (k < want && p[want - 1 - k] == 0) ++k;
            }
            n += k;
            if (k < want) return n;
        }
        return n;
    }

    // Whether the probe at `at` lies in a run of kZeroRun zero bytes within
    // [lo, hi). Most probes stop at their first byte.
    bool zero_run_at(std::uint64_t at, std::uint64_t lo, std::uint64_t hi) {
        if (at >= hi) return false;
        std::uint8_t first;
        const std::uint8_t* b = peek(at, 1, &first);
        if (!b || *b != 0) return false;
        const std::uint64_t ahead = zeros(at, lo, hi, true);
        if (ahead < kZeroProbe) return false;
        return ahead + zeros(at, lo, hi, false) >= kZeroRun;
    }

    int fd_;
    std::uint64_t size_;
    std::uint8_t* buf_;
    std::uint64_t base_ = 0;
    std::size_t len_ = 0;
    bool failed_ = false;
};

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// One image of a multi-picture index: its place in the file.
struct Extent {
    std::uint64_t offset;
    std::uint64_t size;
};

// The images other than the first that an "MPF" APP2 payload lists. Offsets
// count from the index's own TIFF header, which starts at `header_at` in the
// file. An index that cannot be read lists nothing.
std::vector<Extent> mpf_extents(const std::uint8_t* tiff, std::size_t t, std::uint64_t header_at) {
    std::vector<Extent> out;
    if (t < 8) return out;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        little = true;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        little = false;
    } else {
        return out;
    }
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? std::uint32_t{tiff[at]} | (std::uint32_t{tiff[at + 1]} << 8) : be16(tiff + at);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? u16(at) | (u16(at + 2) << 16) : be32(tiff + at);
    };
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > t) return out;
    const std::uint32_t count = u16(ifd);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint64_t e = ifd + 2 + 12 * std::uint64_t{k};
        if (e + 12 > t) return out;
        if (u16(e) != 0xB002) continue;  // MPEntry: 16 bytes per image
        const std::uint64_t bytes = u32(e + 4);
        const std::uint64_t at = bytes <= 4 ? e + 8 : u32(e + 8);
        if (at + bytes > t) return out;
        for (std::uint64_t i = 0; i + 16 <= bytes; i += 16) {
            const auto size = u32(at + i + 4);
            const auto offset = u32(at + i + 8);
            if (offset == 0) continue;  // the first image: the one being walked
            out.push_back({header_at + offset, size});
        }
        return out;
    }
    return out;
}

enum class Walk { ended, cut, broken };

struct JpegEnd {
    Walk walk = Walk::cut;
    std::vector<Extent> others;  // from the multi-picture index
};

// Walks one JPEG image from its start-of-image marker at `start` to the
// end-of-image marker that ends it, without passing `limit`.
JpegEnd walk_jpeg(Reader& in, std::uint64_t start, std::uint64_t limit, bool read_index) {
    JpegEnd out;
    const std::uint8_t* soi = in.view(start, 2);
    if (!soi || start + 2 > limit) return out;
    if (soi[0] != 0xFF || soi[1] != 0xD8) {
        out.walk = Walk::broken;
        return out;
    }
    std::uint64_t pos = start + 2;
    for (;;) {
        // A marker: FF, any number of fill bytes FF, then its code.
        const auto ff = in.byte(pos);
        if (!ff || pos >= limit) return out;
        if (*ff != 0xFF) {
            out.walk = Walk::broken;
            return out;
        }
        std::uint64_t q = pos + 1;
        std::optional<std::uint8_t> code;
        while ((code = in.byte(q)) && *code == 0xFF && q < limit) ++q;
        if (!code || q >= limit) return out;
        pos = q + 1;
        if (*code == 0xD9) {
            out.walk = Walk::ended;
            return out;
        }
        if (*code == 0x00) {
            out.walk = Walk::broken;
            return out;
        }
        if ((*code >= 0xD0 && *code <= 0xD7) || *code == 0x01) continue;  // no length field
        const std::uint8_t* len_field = in.view(pos, 2);
        if (!len_field) return out;
        const std::uint16_t length = be16(len_field);
        if (length < 2) {
            out.walk = Walk::broken;
            return out;
        }
        const std::uint64_t end = pos + length;
        if (end > limit) return out;
        if (read_index && *code == 0xE2 && length >= 2 + 4 + 8) {
            const std::uint8_t* seg = in.view(pos + 2, length - 2u);
            if (!seg) return out;
            if (std::memcmp(seg, "MPF\0", 4) == 0) {
                auto more = mpf_extents(seg + 4, length - 6u, pos + 6);
                out.others.insert(out.others.end(), more.begin(), more.end());
            }
        }
        pos = end;
        if (*code != 0xDA) continue;
        // After a scan header comes its entropy-coded data.
        const auto marker = in.next_marker(pos, limit);
        if (!marker) return out;
        pos = *marker;
    }
}

Completeness jpeg_completeness(Reader& in) {
    const JpegEnd main = walk_jpeg(in, 0, in.size(), true);
    if (main.walk != Walk::ended) return Completeness::incomplete;
    for (const Extent& image : main.others) {
        if (image.offset > in.size() || image.size > in.size() - image.offset) return Completeness::incomplete;
        if (walk_jpeg(in, image.offset, image.offset + image.size, false).walk != Walk::ended)
            return Completeness::incomplete;
    }
    return Completeness::complete;
}

bool chunk_type_ok(const std::uint8_t* t) {
    return std::all_of(t, t + 4, [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

Completeness png_completeness(Reader& in) {
    std::uint64_t pos = 8;
    for (;;) {
        const std::uint8_t* head = in.view(pos, 8);
        if (!head) return Completeness::incomplete;
        const std::uint32_t length = be32(head);
        // Beyond 2^31 - 1 or a type that is not four letters: not a chunk (yet).
        if (length > 0x7FFFFFFFu || !chunk_type_ok(head + 4)) return Completeness::incomplete;
        const std::uint64_t end = pos + 12 + length;  // length, type, data, CRC
        if (end > in.size()) return Completeness::incomplete;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return Completeness::complete;
        pos = end;
    }
}

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint8_t* window_buffer() {
    // One window per thread, kept: readiness checks run on a few fixed threads.
    thread_local std::unique_ptr<std::uint8_t[]> buf;
    if (!buf) buf.reset(new (std::nothrow) std::uint8_t[kWindow]);
    return buf.get();
}

}  // namespace

Completeness photo_completeness(int fd, std::uint64_t size) {
    if (size == 0) return Completeness::incomplete;
    std::uint8_t* buffer = window_buffer();
    if (!buffer) return Completeness::incomplete;
    Reader in(fd, size, buffer);
    const std::size_t head_len = static_cast<std::size_t>(std::min<std::uint64_t>(size, kPngSignature.size()));
    const std::uint8_t* head = in.view(0, head_len);
    if (!head) return in.failed() ? Completeness::incomplete : Completeness::unknown;
    if (head[0] == 0xFF && (head_len == 1 || head[1] == 0xD8)) {
        if (head_len == 1) return Completeness::incomplete;
        return jpeg_completeness(in);
    }
    if (std::equal(head, head + head_len, kPngSignature.begin())) {
        if (head_len < kPngSignature.size()) return Completeness::incomplete;
        return png_completeness(in);
    }
    // A file whose size was set before its bytes were written starts with zeros.
    if (head[0] == 0x00) return Completeness::incomplete;
    return Completeness::unknown;
}

std::optional<Completeness> photo_completeness(const std::string& path) {
    const Fd fd = open_fd(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (!fd) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) return std::nullopt;
        return Completeness::unknown;
    }
    struct stat st;
    Completeness verdict = Completeness::unknown;
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode))
        verdict = photo_completeness(fd.get(), static_cast<std::uint64_t>(st.st_size));
    return verdict;
}

}  // namespace mf
