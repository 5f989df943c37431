#pragma once
// The hidden session file ".morrowfell.json" of a session folder.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/records.hpp"

namespace mf {

inline constexpr std::string_view kSessionFileName = ".morrowfell.json";

// What a session file holds: the session with every mark that could be
// read, and how many marks could not be and were left out (a mark that is
// not a mark at all, or has a field of the wrong type or given twice).
struct SessionFileContent {
    Session session;
    std::size_t left_out = 0;
};

// The session in `folder`'s file: nothing when there is no such file, an
// error when one exists but cannot be read or is not a session file at all.
std::expected<std::optional<SessionFileContent>, std::string> try_read_session_file(const std::string& folder);

// The session file's text reader (text order, repeated keys are errors).
std::expected<SessionFileContent, std::string> parse_session_text(std::string_view text);

// A mark with nothing worth keeping: no level, a comment of White_Space
// only, no addresses, social false.
bool is_blank_mark(const Mark& mark);

// The pretty layout written to disk; blank marks are left out.
std::string session_file_text(const Session& session);

// That layout in pieces, for a writer that holds the strings' JSON text
// rather than a Session: the head, each kept mark in name order after its
// separator, the end. `text(out, field, i)` appends the JSON text of the
// mark's name, level, comment or address `i`; the mark has a level, a
// comment, `emails` addresses and social true as the flags say.
enum class MarkField { name, level, comment, email };
void begin_session_text(std::string& out, std::uint32_t version);
inline void append_mark_separator(std::string& out, bool first) { out += first ? "\n" : ",\n"; }
template <class Text>
void append_mark_text(std::string& out, bool level, bool comment, std::size_t emails, bool social, Text&& text) {
    out += "    ";
    text(out, MarkField::name, 0);
    out += ": {";
    const char* sep = "\n";
    if (level) {
        out += sep;
        out += "      \"level\": ";
        text(out, MarkField::level, 0);
        sep = ",\n";
    }
    if (comment) {
        out += sep;
        out += "      \"comment\": ";
        text(out, MarkField::comment, 0);
        sep = ",\n";
    }
    if (emails > 0) {
        out += sep;
        out += "      \"emails\": [";
        for (std::size_t i = 0; i < emails; ++i) {
            out += i == 0 ? "\n        " : ",\n        ";
            text(out, MarkField::email, i);
        }
        out += "\n      ]";
        sep = ",\n";
    }
    if (social) {
        out += sep;
        out += "      \"social\": true";
    }
    out += "\n    }";
}
void end_session_text(std::string& out, bool any_marks);

// Writes the session through a temporary file of its own (base/atomic_write)
// and a rename over ".morrowfell.json": two saves at once leave one of the
// two complete files, and nothing planted in the folder is written through.
// With `durable`, the temporary file is flushed to stable storage before the
// rename and the folder after it, so a power cut leaves either the old or
// the new complete file. The error is the system's text.
std::expected<void, std::string> write_session_file(const std::string& folder, const Session& session,
                                                    bool durable = true);
// The same for the session's text as session_file_text makes it.
std::expected<void, std::string> write_session_file_text(const std::string& folder, std::string_view text,
                                                         bool durable = true);

}  // namespace mf
