/*
 * Keeps the allow-list as folders split into components, so matching compares lists rather than
 * raw text, and turns local-file scheme requests into paths. A request is decoded by
 * asset_file_path and the resulting path checked by AllowList::is_allowed, which compares the
 * file's parent folder with each entry while holding the mutex.
 */
#include "framework/allow_list.hpp"

#include <algorithm>

namespace mf::fw {

std::vector<std::string> path_components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        // Empty pieces from doubled, leading or trailing slashes are skipped, so "/" gives no
        // components.
        if (j > i) out.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

void AllowList::allow(std::string folder) {
    auto components = path_components(folder);
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
        // A duplicate needs the same components and the same absoluteness, so "a/b" and "/a/b" are
        // two entries.
        if (e.components == components && e.text.starts_with('/') == folder.starts_with('/')) return;
    }
    entries_.push_back(Entry{std::move(folder), std::move(components)});
}

bool AllowList::is_allowed(std::string_view file_path) const {
    // Checked before splitting, since splitting would hide a trailing slash.
    if (!file_path.starts_with('/') || file_path.ends_with('/')) return false;
    if (file_path.find('\0') != std::string_view::npos) return false;
    auto components = path_components(file_path);
    if (components.empty()) return false;
    for (const auto& c : components) {
        // A ".." would climb out of an allowed folder, so such a path is refused rather than
        // resolved.
        if (c == "." || c == "..") return false;
    }
    // Example: "/a/b/c.jpg" leaves [a, b], matching an entry "/a/b/"; "/x.jpg" leaves [], which
    // only "/" itself matches.
    components.pop_back();  // the file name; the rest is its folder
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        // A relative folder on the list never matches: requests are absolute.
        return e.text.starts_with('/') && e.components == components;
    });
}

std::vector<std::string> AllowList::folders() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.text);
    return out;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::expected<std::string, std::string> asset_file_path(std::string_view request) {
    constexpr std::string_view kPrefix = "asset://localhost";
    if (request.starts_with(kPrefix)) request.remove_prefix(kPrefix.size());
    // The query or fragment is cut before decoding, so an escaped "%3F" stays part of the file
    // name.
    if (auto cut = request.find_first_of("?#"); cut != std::string_view::npos) {
        request = request.substr(0, cut);
    }
    if (!request.starts_with('/')) {
        return std::unexpected("invalid local-file address: the path does not start with \"/\"");
    }
    // The first "/" separates host from path and is dropped: "/%2Fhome%2Fa.jpg" decodes to
    // "/home/a.jpg".
    request.remove_prefix(1);
    std::string out;
    out.reserve(request.size());
    for (std::size_t i = 0; i < request.size(); ++i) {
        char c = request[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // Both hex digits must exist: a trailing "%" or "%4" is refused.
        int hi = i + 1 < request.size() ? hex_value(request[i + 1]) : -1;
        int lo = i + 2 < request.size() ? hex_value(request[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            return std::unexpected("invalid local-file address: malformed percent escape");
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    // A NUL byte would end the path early when it is handed to system calls.
    if (out.find('\0') != std::string::npos) {
        return std::unexpected("invalid local-file address: the path holds a NUL byte");
    }
    // A request of "/" alone decodes to nothing and is refused here.
    if (out.empty()) return std::unexpected("invalid local-file address: no path");
    return out;
}

}  // namespace mf::fw
