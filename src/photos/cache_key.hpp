#pragma once
// The thumbnail cache key: a hash of the photo's path, size and modification
// time, so an unchanged photo is decoded once and a rewritten one gets a new file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mf {

struct FileTime {
    std::int64_t seconds = 0;       // since the epoch; negative before it
    std::uint32_t nanoseconds = 0;  // 0 .. 999,999,999
};

// The path part of the key message: the components' bytes without separators
// (empty and "." components after a "/" skipped) and the tally of their lengths.
struct PathKeyPart {
    std::string bytes;
    std::uint64_t tally = 0;
};
PathKeyPart path_key_part(std::string_view path);

// The whole key message (path bytes, tally, size, time present, seconds, nanoseconds).
std::string thumbnail_key_message(std::string_view path, std::uint64_t size, const std::optional<FileTime>& mtime);

std::uint64_t thumbnail_cache_key(std::string_view path, std::uint64_t size, const std::optional<FileTime>& mtime);

// 16 lower-case hex digits + ".jpg".
std::string thumbnail_file_name(std::uint64_t key);

}  // namespace mf
