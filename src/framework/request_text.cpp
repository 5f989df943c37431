#include "framework/request_text.hpp"

#include <cstdint>
#include <utility>

#include "base/json_bounds.hpp"
#include "base/json_cursor.hpp"

namespace mf::fw {

namespace {

// An object's members, each value nested at most `max_depth` levels with the
// object counted as one, as skip_value counts them.
bool skip_object_noting_members(JsonCursor& cur, std::size_t max_depth, std::size_t start,
                                std::vector<ArgMember>& members) {
    if (max_depth == 0) return cur.skip_value(0);  // refused as skip_value refuses it
    cur.consume('{');
    std::string key;
    bool more = false;
    if (!cur.first_member(more, key)) return false;
    while (more) {
        cur.peek();  // the value starts after the white space
        const std::size_t from = cur.position();
        if (!cur.skip_value(max_depth - 1)) return false;
        members.push_back({key, from - start, cur.position() - from});
        if (!cur.next_member(more, key)) return false;
    }
    return true;
}

// The split, each member's value nested at most `max_depth` levels.
std::optional<RequestText> split_within(std::string_view text, std::size_t max_depth, bool& whole) {
    // The tree parser passes over a byte-order mark at the very start.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    JsonCursor cur(text);
    if (!cur.consume('{')) return std::nullopt;
    RequestText out;
    bool command_is_text = false;
    std::string key;
    bool more = false;
    if (!cur.first_member(more, key)) return std::nullopt;
    while (more) {
        if (key == "cmd") {
            command_is_text = cur.peek() == '"';
            if (!(command_is_text ? cur.read_string(out.command) : cur.skip_value(max_depth))) return std::nullopt;
        } else if (key == "args") {
            const bool object = cur.peek() == '{';  // the value starts after the white space
            const std::size_t start = cur.position();
            out.args_members.clear();  // of args given twice, the later counts
            if (!(object ? skip_object_noting_members(cur, max_depth, start, out.args_members)
                         : cur.skip_value(max_depth)))
                return std::nullopt;
            out.args = text.substr(start, cur.position() - start);
        } else if (!cur.skip_value(max_depth)) {
            return std::nullopt;
        }
        if (!cur.next_member(more, key)) return std::nullopt;
    }
    if (!cur.at_end() || !command_is_text) return std::nullopt;
    whole = cur.position() == text.size();
    return out;
}

}  // namespace

std::optional<RequestText> split_request_text(std::string_view text) {
    bool whole = false;
    return split_within(text, SIZE_MAX, whole);
}

std::expected<RequestText, std::string> check_request_text(std::string_view text) {
    constexpr std::size_t kEnvelope = 1;
    // Within the size, a split that kept every value within the depth saw the
    // whole text well-formed, so the depth counted is the one check_json_bounds
    // counts. Anything else is rare: the bounds' own pass says which answer.
    bool whole = false;
    std::optional<RequestText> split;
    if (text.size() <= kMaxJsonBytes) split = split_within(text, kMaxJsonDepth, whole);
    if (!split || !whole) {
        if (auto bounded = check_json_bounds(text, kEnvelope); !bounded)
            return std::unexpected("invalid args: " + bounded.error());
        if (!split)
            return std::unexpected(std::string("invalid request: expected {\"cmd\": <name>, \"args\": <object>}"));
    }
    return std::move(*split);
}

nlohmann::json parse_args_text(std::string_view args) {
    if (args.empty()) return nlohmann::json::object();
    return nlohmann::json::parse(args);
}

void parse_payload(InvokeRequest& request) {
    if (request.payload_text.empty()) return;
    request.payload = parse_args_text(request.payload_text);
    request.payload_text.clear();
    request.payload_text.shrink_to_fit();
    request.payload_members.clear();
}

}  // namespace mf::fw
