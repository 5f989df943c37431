/*
 * Checks a semantic version string and splits it into parts. Build metadata after the first '+'
 * and the pre-release after the first '-' are cut off first and checked as dot-separated
 * identifiers. What remains must be exactly three numbers. Each error quotes the text and gives
 * the reason.
 */
#include "framework/semver.hpp"

#include <limits>
#include <vector>

namespace mf::fw {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// Empty parts are kept: "1..2" gives "1", "", "2", and "" gives one empty part. This lets empty
// identifiers and numbers be refused.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        auto pos = s.find(sep, start);
        parts.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) return parts;
        start = pos + 1;
    }
}

// A numeric part: digits only, no leading zero, fits 64 bits.
bool parse_number(std::string_view s, std::uint64_t& out) {
    if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (!is_digit(c)) return false;
        auto d = static_cast<std::uint64_t>(c - '0');
        // v*10+d fits exactly when v ≤ (max−d)/10. So 18446744073709551615 is accepted and
        // 18446744073709551616 is refused.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// Each dot-separated part must be non-empty and use only ASCII letters, digits and '-'.
bool valid_identifiers(std::string_view s, bool numeric_rule) {
    for (auto id : split(s, '.')) {
        if (id.empty()) return false;
        bool all_digits = true;
        for (char c : id) {
            if (!is_ident_char(c)) return false;
            all_digits = all_digits && is_digit(c);
        }
        // Numeric pre-release identifiers carry no leading zero.
        if (numeric_rule && all_digits && id.size() > 1 && id[0] == '0') return false;
    }
    return true;
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
    auto fail = [&](const char* why) {
        return std::unexpected("invalid semantic version \"" + std::string(text) + "\": " + why);
    };
    SemVer v;
    std::string_view core = text;
    // '+' is cut first, so in "1.0.0+a-b" the build is "a-b" and there is no pre-release. In
    // "1.0.0-x-y" the pre-release is "x-y".
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        v.build = std::string(core.substr(plus + 1));
        core = core.substr(0, plus);
        if (!valid_identifiers(v.build, false)) return fail("bad build metadata");
    }
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(core.substr(dash + 1));
        core = core.substr(0, dash);
        if (!valid_identifiers(v.pre, true)) return fail("bad pre-release");
    }
    auto nums = split(core, '.');
    // "1.0" fails here; "01.0.0" fails the number check below.
    if (nums.size() != 3) return fail("expected major.minor.patch");
    if (!parse_number(nums[0], v.major) || !parse_number(nums[1], v.minor) || !parse_number(nums[2], v.patch))
        return fail("bad version number");
    return v;
}

}  // namespace mf::fw
