#pragma once
// A page's request as the bridge receives it, the JSON text
// {"cmd": <name>, "args": <value>}, checked whole and split without building
// a tree, so that a long argument is parsed once, where it is used. The text
// is accepted exactly when the tree parser (nlohmann::json, strict) accepts
// it, a leading byte-order mark included; a member given twice counts by its
// last value, as in the tree.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/invoke.hpp"

namespace mf::fw {

struct RequestText {
    std::string command;
    // The text of the `args` value; empty when the request has none.
    std::string_view args;
    // When `args` is an object: its members in order, their values' places
    // counted from the start of `args`.
    std::vector<ArgMember> args_members;
};

// Nothing when the text is no JSON object with a string `cmd`.
std::optional<RequestText> split_request_text(std::string_view text);

// The request checked as the bridge takes it, in one pass over a long text:
// first its bounds (base/json_bounds: the value nested at most
// kMaxJsonDepth levels inside the envelope, at most kMaxJsonBytes), then its
// form (split_request_text). The error is the page's answer: "invalid args: "
// and the limit passed, or "invalid request: expected {"cmd": <name>,
// "args": <object>}".
std::expected<RequestText, std::string> check_request_text(std::string_view text);

// The arguments as a tree: `args` parsed, or an empty object when there are none.
nlohmann::json parse_args_text(std::string_view args);

// Makes `request.payload` hold the arguments: parses `payload_text` when the
// bridge left them as text. For every command that reads them as a tree.
void parse_payload(InvokeRequest& request);

}  // namespace mf::fw
