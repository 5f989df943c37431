#pragma once
// Semantic versions (major.minor.patch[-pre][+build]) as the configuration's
// version must be written.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace mf::fw {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // without the '-'
    std::string build;  // without the '+'
};

std::expected<SemVer, std::string> parse_semver(std::string_view text);

}  // namespace mf::fw
