// A request text read without a tree against the tree parser: the split is
// taken exactly when the tree takes the request, with the same command and
// arguments; the one-pass check answers as the bounds then the split did;
// save_session's arguments read straight into the records equal what the
// tree readers make of them whenever they are read that way, and the file
// text written straight from them is the records' file text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_args.hpp"
#include "app/records_json.hpp"
#include "app/session_arg_text.hpp"
#include "app/session_file.hpp"
#include "base/json_bounds.hpp"
#include "base/json_cursor.hpp"
#include "framework/request_text.hpp"

namespace {

using json = nlohmann::json;

void require(bool ok) {
    if (!ok) std::abort();
}

std::string compact(const mf::Session& s) {
    std::string out;
    mf::write_session_json(out, s);
    return out;
}

}  // namespace

json parse_args_text_or_null(std::string_view args) { return args.empty() ? json() : json::parse(args); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Any value: the cursor accepts what the tree parser accepts.
    const bool tree_accepts = json::accept(text) && !text.starts_with("\xEF\xBB\xBF");
    mf::JsonCursor cur(text);
    require((cur.skip_value() && cur.at_end()) == tree_accepts);

    // As a request.
    json request = json::parse(text, nullptr, false);
    const bool taken = request.is_object() && request.contains("cmd") && request["cmd"].is_string();
    const auto split = mf::fw::split_request_text(text);
    require(split.has_value() == taken);

    // Checked in one pass: as the bounds, then the split.
    const auto checked = mf::fw::check_request_text(text);
    if (auto bounded = mf::check_json_bounds(text, 1); !bounded) {
        require(!checked && checked.error() == "invalid args: " + bounded.error());
    } else if (!split) {
        require(!checked && checked.error().starts_with("invalid request: "));
    } else {
        require(checked && checked->command == split->command && checked->args == split->args);
        json by_members = json::object();
        for (const auto& m : checked->args_members)
            by_members[m.key] = json::parse(checked->args.substr(m.from, m.size));
        const json want = parse_args_text_or_null(checked->args);
        require(want.is_object() ? by_members == want : checked->args_members.empty());
    }
    if (!split) return 0;
    require(split->command == request["cmd"].get<std::string>());
    const json args = request.contains("args") ? request["args"] : json::object();
    require(mf::fw::parse_args_text(split->args) == args);

    // As save_session's arguments.
    const mf::ArgSource src{"save_session", args};
    const auto folder = mf::folder_from_args_text(split->args);
    if (folder) {
        const auto by_tree = mf::fw::arg_string(src, "folder");
        require(by_tree && *by_tree == *folder);
    }
    // From the members noted while checking: the same folder, without reading the rest.
    if (checked) require(mf::folder_from_args_text(checked->args, checked->args_members) == folder);
    if (const auto session = mf::session_from_args_text(split->args)) {
        const auto by_tree = mf::arg_session(src, "session");
        require(by_tree && compact(*by_tree) == compact(*session));
    }
    if (const auto file_text = mf::session_file_text_from_args_text(split->args)) {
        const auto by_tree = mf::arg_session(src, "session");
        require(by_tree && mf::session_file_text(*by_tree) == *file_text);
    }
    return 0;
}
