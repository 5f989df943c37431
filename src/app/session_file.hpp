#pragma once
// The hidden session file ".morrowfell.json" of a session folder.

#include <expected>
#include <string>
#include <string_view>

#include "app/records.hpp"

namespace mf {

inline constexpr std::string_view kSessionFileName = ".morrowfell.json";
inline constexpr std::string_view kSessionTempName = ".morrowfell.json.tmp";

// Never fails: a missing or unusable file gives version 1 without marks.
Session read_session_file(const std::string& folder);

// The session file's text reader (text order, repeated keys are errors).
std::expected<Session, std::string> parse_session_text(std::string_view text);

// The pretty layout written to disk (blank marks already dropped by the caller).
std::string session_file_text(const Session& session);

}  // namespace mf
