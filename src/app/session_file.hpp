#pragma once
// The hidden session file ".morrowfell.json" of a session folder.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/records.hpp"

namespace mf {

inline constexpr std::string_view kSessionFileName = ".morrowfell.json";

// The session in `folder`'s file: nothing when there is no such file, an
// error when one exists but cannot be read or is not a valid session file.
std::expected<std::optional<Session>, std::string> try_read_session_file(const std::string& folder);

// Never fails: a missing or unusable file gives version 1 without marks.
Session read_session_file(const std::string& folder);

// The session file's text reader (text order, repeated keys are errors).
std::expected<Session, std::string> parse_session_text(std::string_view text);

// A mark with nothing worth keeping: no level, a comment of White_Space
// only, no addresses, social false.
bool is_blank_mark(const Mark& mark);

// The pretty layout written to disk; blank marks are left out.
std::string session_file_text(const Session& session);

// Writes the session through a temporary file of its own (base/atomic_write)
// and a rename over ".morrowfell.json": two saves at once leave one of the
// two complete files, and nothing planted in the folder is written through.
// With `durable`, the temporary file is flushed to stable storage before the
// rename and the folder after it, so a power cut leaves either the old or
// the new complete file. The error is the system's text.
std::expected<void, std::string> write_session_file(const std::string& folder, const Session& session,
                                                    bool durable = true);

}  // namespace mf
