#pragma once
// The allow-list of the local-file URL scheme: the folders whose files (not
// those of their subfolders) a page may load from disk. It starts empty and
// only grows. Shared between the main thread (scheme requests, open_folder)
// and the thumbnail workers, so it carries its own mutex.

#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mf::fw {

class AllowList {
public:
    // Adds `folder` (its direct files only). The text is kept as given; the
    // comparison is by components, so "/a/b" and "/a/b/" are the same folder.
    void allow(std::string folder);

    // True only when `file_path` is absolute, holds no "." or ".." component,
    // names a file (not ending in "/") and its parent folder equals an allowed
    // folder component by component. Doubled slashes are tolerated.
    bool is_allowed(std::string_view file_path) const;

    // The folders as they were given, in the order they were first allowed.
    std::vector<std::string> folders() const;

private:
    struct Entry {
        std::string text;
        std::vector<std::string> components;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The path's non-empty components ("/a//b/" -> a, b). "." and ".." are kept.
std::vector<std::string> path_components(std::string_view path);

// Turns the request of the local-file scheme into the file path it names.
// Accepts the whole address ("asset://localhost/%2Fhome%2Fa.jpg") or only its
// path part ("/%2Fhome%2Fa.jpg"); the leading "/" of the path part is the
// separator after the host, the rest is percent-decoded. A query or fragment
// is dropped. Malformed escapes and a decoded NUL byte are refused.
std::expected<std::string, std::string> asset_file_path(std::string_view request);

}  // namespace mf::fw
