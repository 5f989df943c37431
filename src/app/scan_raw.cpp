// scan_raw: how many of the photos to export have a RAW file, which do not,
// and which kinds of RAW file were found. Writes nothing.

#include <algorithm>

#include "app/commands.hpp"
#include "app/raw_index.hpp"
#include "base/json_write.hpp"
#include "base/path_name.hpp"
#include "base/unicode_text.hpp"

namespace mf {

CommandResult scan_raw(const std::string& raw_folder, const std::vector<std::string>& names) {
    // A folder that cannot be listed fails the whole command with index_raw_folder's error, before
    // any name is looked up.
    auto index = index_raw_folder(raw_folder);
    if (!index) return std::unexpected(std::move(index.error()));

    std::uint64_t found = 0;
    // These point into names, which outlives out, the answer built below.
    std::vector<const std::string*> missing;
    std::vector<std::string> extensions;
    for (const std::string& name : names) {
        // Names are matched by stem_key, so "IMG_1.jpg" finds a RAW file "img_1.CR2". A name given
        // twice is counted twice, whether it is found or missing.
        const auto hit = index->find(stem_key(name));
        if (hit == index->end()) {
            missing.push_back(&name);
            continue;
        }
        ++found;
        // The RAW file's extension, upper-cased, is kept once in the order it is first found.
        std::string extension = unicode_upper(file_extension(last_component(hit->second)));
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
            extensions.push_back(std::move(extension));
    }

    // For example: {"found":2,"missing":["c.jpg"],"extensions":["CR2"]}.
    std::string out = "{\"found\":" + std::to_string(found) + ",\"missing\":[";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_json_string(out, *missing[i]);
    }
    out += "],\"extensions\":[";
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_json_string(out, extensions[i]);
    }
    out += "]}";
    return out;
}

}  // namespace mf
