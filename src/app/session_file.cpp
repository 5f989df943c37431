#include "app/session_file.hpp"

#include <cerrno>

#include "app/json_text_tree.hpp"
#include "app/record_reading.hpp"
#include "base/atomic_write.hpp"
#include "base/json_write.hpp"
#include "base/os_error.hpp"
#include "base/path_name.hpp"
#include "base/regular_file.hpp"
#include "base/unicode_text.hpp"

namespace mf {

namespace {

// Twice what one save from a page can write (its request is at most 64 MiB,
// and the pretty layout at most doubles it): anything larger is not ours.
constexpr std::size_t kMaxSessionFileBytes = std::size_t{256} << 20;

// White_Space only (ill-formed bytes are not white space).
bool is_blank_text(std::string_view s) { return trim_white_space(s).empty(); }

// The text's size when nothing needs escaping: one buffer of it is reserved,
// so a long session is written without growing the text again and again.
std::size_t session_text_estimate(const Session& session) {
    constexpr std::size_t kMarkLayout = 96;   // indents, keys, quotes and separators of one mark
    constexpr std::size_t kEmailLayout = 12;  // indent, quotes and separator of one address
    std::size_t size = 64;
    for (const auto& [name, mark] : session.photos) {
        size += kMarkLayout + name.size() + mark.comment.size() + (mark.level ? mark.level->size() : 0);
        for (const std::string& email : mark.emails) size += kEmailLayout + email.size();
    }
    return size;
}

}  // namespace

std::expected<SessionFileContent, std::string> parse_session_text(std::string_view text) {
    auto tree = parse_json_text(text);
    if (!tree) return std::unexpected(std::move(tree.error()));
    SessionFileContent content;
    auto session = record_reading::read_session(*tree, &content.left_out);
    if (!session) return std::unexpected(std::move(session.error()));
    content.session = std::move(*session);
    return content;
}

std::expected<std::optional<SessionFileContent>, std::string> try_read_session_file(const std::string& folder) {
    using Found = std::optional<SessionFileContent>;
    if (folder.find('\0') != std::string::npos) return Found();  // would name another file
    const std::string path = join_path(folder, std::string(kSessionFileName));
    // No file (or a link to none) is no session; anything else is read as a
    // regular file or is an error, and never blocks.
    if (follow_links(path).kind == FileKind::absent) return Found();
    auto text = read_whole_file(path, {.regular_only = true, .follow_link = true, .max_bytes = kMaxSessionFileBytes});
    if (!text) return std::unexpected(std::move(text.error()));
    auto content = parse_session_text(*text);
    if (!content) return std::unexpected(std::move(content.error()));
    return Found(std::move(*content));
}

bool is_blank_mark(const Mark& mark) {
    return !mark.level && mark.emails.empty() && !mark.social && is_blank_text(mark.comment);
}

void begin_session_text(std::string& out, std::uint32_t version) {
    out += "{\n  \"version\": ";
    out += std::to_string(version);
    out += ",\n  \"photos\": {";
}

void end_session_text(std::string& out, bool any_marks) { out += any_marks ? "\n  }\n}" : "}\n}"; }

std::string session_file_text(const Session& session) {
    std::string out;
    out.reserve(session_text_estimate(session));
    begin_session_text(out, session.version);
    bool any = false;
    for (const auto& [name, mark] : session.photos) {
        if (is_blank_mark(mark)) continue;
        append_mark_separator(out, !any);
        append_mark_text(out, mark.level.has_value(), !mark.comment.empty(), mark.emails.size(), mark.social,
                         [&](std::string& to, MarkField field, std::size_t i) {
                             switch (field) {
                                 case MarkField::name: append_json_string(to, name); break;
                                 case MarkField::level: append_json_string(to, *mark.level); break;
                                 case MarkField::comment: append_json_string(to, mark.comment); break;
                                 case MarkField::email: append_json_string(to, mark.emails[i]); break;
                             }
                         });
        any = true;
    }
    end_session_text(out, any);
    return out;
}

std::expected<void, std::string> write_session_file(const std::string& folder, const Session& session, bool durable) {
    // The system stops a path at its first NUL byte: that would be another file.
    if (folder.find('\0') != std::string::npos) return std::unexpected(os_error_text(EINVAL));
    // Whole text first: nothing touched yet.
    return write_session_file_text(folder, session_file_text(session), durable);
}

std::expected<void, std::string> write_session_file_text(const std::string& folder, std::string_view text,
                                                         bool durable) {
    if (folder.find('\0') != std::string::npos) return std::unexpected(os_error_text(EINVAL));
    WriteOptions options;
    options.durable = durable;
    if (auto written = write_file_atomic(join_path(folder, std::string(kSessionFileName)), text, options); !written)
        return std::unexpected(std::move(written.error()));
    return {};
}

}  // namespace mf
