/*
 * Writes the session file in `folder` durably, either from a Session or from given text; answers
 * JSON null on success, and prefixes the write error with "save_notes::" on failure.
 */
#include "app/commands.hpp"
#include "app/session_file.hpp"

namespace mf {

CommandResult save_session(const std::string& folder, const Session& session) {
    if (auto written = write_session_file(folder, session, /*durable=*/true); !written)
        return std::unexpected("save_notes::" + written.error());
    return std::string("null");
}

CommandResult save_session_text(const std::string& folder, std::string_view text) {
    if (auto written = write_session_file_text(folder, text, /*durable=*/true); !written)
        return std::unexpected("save_notes::" + written.error());
    return std::string("null");
}

}  // namespace mf
