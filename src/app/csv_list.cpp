#include "app/csv_list.hpp"

#include <cerrno>
#include <string_view>

#include "app/commands.hpp"
#include "base/atomic_write.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"
#include "base/regular_file.hpp"
#include "base/temp_name.hpp"
#include "base/unicode_text.hpp"

namespace mf {

namespace {

// Q(x): between double quotes, inner double quotes doubled, nothing else touched.
void append_quoted(std::string& out, std::string_view x) {
    out.push_back('"');
    for (const char c : x) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

std::string csv_text(const std::vector<Item>& items, const CsvText& text) {
    std::string out = "\xEF\xBB\xBF";
    out += text.photo + ';' + text.level + ';' + text.stars + ';' + text.comment + ';' + text.emails + ';' +
           text.social + '\n';
    for (const Item& item : items) {
        const std::string* level_text = &text.none;
        std::string_view stars;
        if (item.level == "coeur") {
            level_text = &text.coeur;
            stars = "5";
        } else if (item.level == "peut") {
            level_text = &text.peut;
            stars = "3";
        } else if (item.level == "non") {
            level_text = &text.non;
            stars = "1";
        }
        append_quoted(out, item.name);
        out.push_back(';');
        append_quoted(out, *level_text);
        out.push_back(';');
        out += stars;
        out.push_back(';');
        append_quoted(out, trim_white_space(item.comment));
        out.push_back(';');
        std::string emails;
        for (std::size_t i = 0; i < item.emails.size(); ++i) {
            if (i > 0) emails += ", ";
            emails += item.emails[i];
        }
        append_quoted(out, emails);
        out.push_back(';');
        append_quoted(out, item.social ? std::string_view(text.yes) : std::string_view());
        out.push_back('\n');
    }
    return out;
}

CommandResult save_csv(const std::string& dest, const std::vector<Item>& items, const CsvText& text) {
    // The system stops a path at its first NUL byte: that would be another file.
    if (dest.find('\0') != std::string::npos) return std::unexpected("csv_write::" + os_error_text(EINVAL));
    // The user chose this path: a link to a regular file is followed, but
    // nothing else is replaced by a regular file.
    const LinkEnd end = follow_links(dest);
    if (end.kind == FileKind::absent && end.path != dest)
        return std::unexpected("csv_write::" + dest + ": a symbolic link to a missing file");
    if (end.kind != FileKind::absent && end.kind != FileKind::regular)
        return std::unexpected("csv_write::" + not_regular_text(dest, end.kind));
    // A read-only list fails as writing it in place would.
    if (end.kind == FileKind::regular)
        if (auto writable = check_writable_in_place(end.path); !writable)
            return std::unexpected("csv_write::" + writable.error());

    remove_stale_temporaries(folder_of(end.path));
    const std::string content = csv_text(items, text);
    WriteOptions options;
    options.durable = true;  // the list is what leaves the set: make it survive a power cut
    if (auto written = write_file_atomic(end.path, content, options); !written)
        return std::unexpected("csv_write::" + written.error());
    return "null";
}

}  // namespace mf
