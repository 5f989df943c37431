/*
 * Indexes a folder's candidate raw files by lower-cased file stem. Each visible, well-formed UTF-8
 * name that has an extension outside kNotRaw and names a regular file maps to its full path.
 */
#include "app/raw_index.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

#include "base/dir.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace mf {

namespace {

// Matched against the extension after unicode_lower, so "JPG" and "Jpg" are left out too.
constexpr std::array<std::string_view, 10> kNotRaw = {"jpg", "jpeg", "png",  "heic", "xmp",
                                                      "bak", "tmp",  "json", "mov",  "mp4"};

}  // namespace

std::string stem_key(std::string_view name) {
    const std::string_view component = last_component(name);
    if (component.empty()) return {};
    return unicode_lower(file_stem(component));
}

std::expected<RawIndex, std::string> index_raw_folder(const std::string& folder) {
    // The system stops a path at its first NUL byte: that would be another folder.
    if (folder.find('\0') != std::string::npos) return std::unexpected("raw_unreadable::" + os_error_text(EINVAL));
    const Dir dir = open_dir(folder);
    if (!dir) return std::unexpected("raw_unreadable::" + os_error_text(errno));

    // Adds a separator only when one is missing; an empty folder leaves bare names.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    RawIndex index;
    std::string path;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) break;  // the end, or an entry the system cannot give: nothing more to list
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;  // hidden, and "." / ".."
        if (!is_well_formed_utf8(name)) continue;
        const std::string_view extension = file_extension(name);
        if (extension.empty()) continue;
        const std::string lower_extension = unicode_lower(extension);
        if (std::find(kNotRaw.begin(), kNotRaw.end(), lower_extension) != kNotRaw.end()) continue;

        path.assign(prefix).append(name);
        struct stat st;
        // stat follows links, so a link to a regular file is indexed under the link's own name;
        // directories and entries stat fails on are skipped.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Names sharing a stem key collide: "a.ABC" and "A.def" both map to "a", and the one read
        // later in directory order wins.
        index.insert_or_assign(stem_key(name), path);
    }
    return index;
}

}  // namespace mf
