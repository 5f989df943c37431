#include "framework/request_text.hpp"

#include "base/json_cursor.hpp"

namespace mf::fw {

std::optional<RequestText> split_request_text(std::string_view text) {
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
            if (!(command_is_text ? cur.read_string(out.command) : cur.skip_value())) return std::nullopt;
        } else if (key == "args") {
            cur.peek();  // the value starts after the white space
            const std::size_t start = cur.position();
            if (!cur.skip_value()) return std::nullopt;
            out.args = text.substr(start, cur.position() - start);
        } else if (!cur.skip_value()) {
            return std::nullopt;
        }
        if (!cur.next_member(more, key)) return std::nullopt;
    }
    if (!cur.at_end() || !command_is_text) return std::nullopt;
    return out;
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
}

}  // namespace mf::fw
