#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/json_bounds.hpp"
#include "framework/request_text.hpp"

namespace {

using json = nlohmann::json;

// What the bridge made of a request by parsing it whole into a tree.
std::optional<std::pair<std::string, json>> by_tree(const std::string& text) {
    json request = json::parse(text.c_str(), nullptr, false);
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) return std::nullopt;
    json args = request.contains("args") ? std::move(request["args"]) : json::object();
    return std::pair(request["cmd"].get<std::string>(), std::move(args));
}

TEST(RequestText, SplitsExactlyTheRequestsTheTreeTook) {
    const std::string texts[] = {
        R"({"cmd":"open_folder","args":{"folder":"/s","watch":true}})",
        R"({"args":{"a":[1,{"b":null}]},"cmd":"x"})",
        R"({"cmd":"stop_watching"})",
        R"({"cmd":"x","args":null})",
        R"({"cmd":"x","args":[1,2]})",
        R"({"cmd":"x","args":"text"})",
        R"( { "cmd" : "x" , "args" : { } } )",
        R"({"cmd":"\u0078\"y","args":{}})",
        R"({"\u0063md":"x"})",
        R"({"cmd":"a","cmd":"b"})",
        R"({"cmd":1,"cmd":"b"})",
        R"({"cmd":"a","cmd":1})",
        R"({"cmd":"x","args":{"a":1},"args":{"b":2}})",
        R"({"cmd":"x","args":{"a":1,"b" : [ {"c":2} ] ,"\u0061":"\"}"}})",
        R"({"cmd":"x","args":{"a":{"a":1},"a":2}})",
        R"({"cmd":"x","other":[{"deep":true}]})",
        R"({"cmd":null})",
        R"({"cmd":["x"]})",
        R"({"args":{}})",
        R"(["cmd","x"])",
        R"("cmd")",
        R"({"cmd":"x"} )",
        R"({"cmd":"x"}})",
        R"({"cmd":"x",})",
        R"({"cmd":"x","args":{"a":01}})",
        R"({"cmd":"x","args":{"a":"\ud800"}})",
        "{\"cmd\":\"x\",\"args\":{\"a\":\"\xC3\"}}",
        "\xEF\xBB\xBF{\"cmd\":\"x\"}",
        "\xEF\xBB{\"cmd\":\"x\"}",
        " \xEF\xBB\xBF{\"cmd\":\"x\"}",
        "",
        "   ",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const auto want = by_tree(text);
        const auto got = mf::fw::split_request_text(text);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (!got) continue;
        EXPECT_EQ(got->command, want->first);
        EXPECT_EQ(mf::fw::parse_args_text(got->args), want->second);
        // An object's members are noted in order, each value's text in place;
        // of a key given twice the later counts, as in the tree.
        json by_members = json::object();
        for (const auto& m : got->args_members) by_members[m.key] = json::parse(got->args.substr(m.from, m.size));
        if (want->second.is_object()) {
            EXPECT_EQ(by_members, want->second);
        } else {
            EXPECT_TRUE(got->args_members.empty());
        }
    }
}

// The bridge's answer as it was made in two passes: the bounds first, then
// the split.
std::expected<std::pair<std::string, std::string>, std::string> in_two_passes(std::string_view text) {
    if (auto bounded = mf::check_json_bounds(text, 1); !bounded)
        return std::unexpected("invalid args: " + bounded.error());
    const auto split = mf::fw::split_request_text(text);
    if (!split) return std::unexpected(std::string(R"(invalid request: expected {"cmd": <name>, "args": <object>})"));
    return std::pair(split->command, std::string(split->args));
}

std::string nested(std::size_t levels, std::string_view inside = "1") {
    return std::string(levels, '[') + std::string(inside) + std::string(levels, ']');
}

// One pass refuses what the two refused, with the same answer, in the same
// order: a value too deep anywhere is "too deep" even when the text is
// malformed elsewhere.
TEST(RequestText, CheckedInOnePassAnswersAsBoundsThenSplit) {
    const std::string deepest = nested(mf::kMaxJsonDepth);
    const std::string too_deep = nested(mf::kMaxJsonDepth + 1);
    const std::string texts[] = {
        R"({"cmd":"save_session","args":{"folder":"/s","session":{"version":1,"photos":{}}}})",
        R"({"cmd":"x","args":)" + deepest + "}",
        R"({"cmd":"x","args":)" + too_deep + "}",
        R"({"cmd":"x","other":)" + too_deep + R"(,"args":{}})",
        R"({"cmd":)" + too_deep + "}",
        R"({"cmd":"x","args":{"a":)" + nested(mf::kMaxJsonDepth - 1, "{}") + "}}",
        R"({"cmd":"x","args":{"a":)" + nested(mf::kMaxJsonDepth, "{}") + "}}",
        R"({"cmd":"x","args":)" + deepest + ",}",                    // malformed after the deepest
        R"({"cmd":"x","args":)" + too_deep + ",}",                   // malformed after too deep
        R"({"cmd":"x",,"args":)" + too_deep + "}",                   // malformed before too deep
        R"({"cmd":"x","args":")" + std::string(200, '[') + R"("})",  // brackets in a string
        R"({"cmd":"x","args":"\")" + std::string(200, '[') + R"("})",
        R"({"cmd":1,"args":{}})",
        R"(["cmd","x"])",
        std::string(R"({"cmd":"x"})") + '\0' + too_deep,  // after a NUL: the tree stops, the bounds do not
        std::string(R"({"cmd":"x"})") + '\0' + "]]]",
        "\xEF\xBB\xBF{\"cmd\":\"x\"}",
        "",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        const auto want = in_two_passes(text);
        const auto got = mf::fw::check_request_text(text);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (!got) {
            EXPECT_EQ(got.error(), want.error());
            continue;
        }
        EXPECT_EQ(got->command, want->first);
        EXPECT_EQ(got->args, want->second);
    }
    // Larger than allowed: refused by its size before anything is read.
    const std::string large = R"({"cmd":"x","args":")" + std::string(mf::kMaxJsonBytes, 'a') + R"("})";
    EXPECT_EQ(mf::fw::check_request_text(large).error(), in_two_passes(large).error());
}

TEST(RequestText, ArgumentsStayTextUntilAReaderParsesThem) {
    const std::string text = R"({"cmd":"save_session","args" :  {"folder":"/s"} })";
    const auto split = mf::fw::split_request_text(text);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->args, R"({"folder":"/s"})");

    mf::fw::InvokeRequest request;
    request.payload_text = std::string(split->args);
    mf::fw::parse_payload(request);
    EXPECT_EQ(request.payload, json({{"folder", "/s"}}));
    EXPECT_TRUE(request.payload_text.empty());
    // Parsed once: a second call leaves the tree alone.
    request.payload["folder"] = "/t";
    mf::fw::parse_payload(request);
    EXPECT_EQ(request.payload.at("folder"), "/t");
}

}  // namespace
