// The session file's text reader on arbitrary bytes. Beyond not crashing:
// - a text that reads as a session with no mark left out is read the same
//   by the argument reader (which differs only in key order and in not
//   seeing repeated keys);
// - writing it and reading the written text gives it back without its blank
//   marks, and writing that again gives the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/records_json.hpp"
#include "app/session_file.hpp"

namespace {

std::string compact(const mf::Session& s) {
    std::string out;
    mf::write_session_json(out, s);
    return out;
}

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto content = mf::parse_session_text(text);
    if (!content) {
        require(!content.error().empty());
        return 0;
    }
    const mf::Session& session = content->session;

    // A mark left out may be one the argument reader takes (a field given
    // twice) or one it fails on: only a text read whole must agree.
    if (content->left_out == 0) {
        const auto dom = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        require(!dom.is_discarded());
        const auto as_argument = mf::read_session(dom);
        require(as_argument.has_value() && compact(*as_argument) == compact(session));
    }

    mf::Session kept = session;
    std::erase_if(kept.photos, [](const auto& entry) { return mf::is_blank_mark(entry.second); });
    const std::string written = mf::session_file_text(session);
    const auto again = mf::parse_session_text(written);
    require(again.has_value() && again->left_out == 0 && compact(again->session) == compact(kept));
    require(mf::session_file_text(again->session) == written);
    return 0;
}
