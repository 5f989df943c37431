/*
 * Builds the 64-bit key under which a photo's thumbnail is cached, and the file name for that key.
 * path_key_part drops the separators and the empty or "." components that follow a "/", and keeps
 * a rotating tally of the lengths it takes. thumbnail_key_message appends that tally, the size and
 * the optional time as fixed-width little-endian fields. thumbnail_cache_key hashes the message,
 * and thumbnail_file_name writes the key as fixed-width hex.
 */
#include "photos/cache_key.hpp"

#include <bit>

#include "photos/siphash.hpp"

namespace mf {

namespace {

// Writes the low `bytes` bytes of v, least significant first: v = 0x0102 with bytes = 2 appends
// 0x02, then 0x01.
void append_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

PathKeyPart path_key_part(std::string_view path) {
    PathKeyPart part;
    auto take = [&](std::size_t from, std::size_t to) {
        part.bytes.append(path.substr(from, to - from));
        // The rotation makes the tally depend on where components split. "a/bc" and "ab/c" give
        // the same bytes, "abc", but their tallies differ (2^63 + 2^60 against 2^62 + 2^61).
        part.tally = std::rotr(part.tally + (to - from), 2);
    };
    std::size_t s = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        // The check i > s skips empty components, so "a//b" and "a/b" give the same part.
        if (i > s) take(s, i);
        s = i + 1;
        // A "." component right after a separator names the same folder.
        if (s < path.size() && path[s] == '.' && (s + 1 == path.size() || path[s + 1] == '/')) ++s;
    }
    // Takes the last component, which has no "/" after it.
    if (s < path.size()) take(s, path.size());
    return part;
}

std::string thumbnail_key_message(std::string_view path, std::uint64_t size, const std::optional<FileTime>& mtime) {
    PathKeyPart part = path_key_part(path);
    std::string msg = std::move(part.bytes);
    append_le(msg, part.tally, 8);
    append_le(msg, size, 8);
    // The presence flag keeps a missing time apart from a time of zero.
    append_le(msg, mtime ? 1 : 0, 8);
    if (mtime) {
        append_le(msg, static_cast<std::uint64_t>(mtime->seconds), 8);
        append_le(msg, mtime->nanoseconds, 4);
    }
    return msg;
}

std::uint64_t thumbnail_cache_key(std::string_view path, std::uint64_t size, const std::optional<FileTime>& mtime) {
    const std::string msg = thumbnail_key_message(path, size, mtime);
    return siphash13(0, 0, {reinterpret_cast<const std::uint8_t*>(msg.data()), msg.size()});
}

std::string thumbnail_file_name(std::uint64_t key) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(16, '0');
    // Fills from the right, one nibble per digit, so the name is always 16 digits: key 0xab gives
    // "00000000000000ab.jpg".
    for (int i = 15; i >= 0; --i, key >>= 4) name[i] = kHex[key & 0xf];
    return name + ".jpg";
}

}  // namespace mf
