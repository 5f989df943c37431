#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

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
    }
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
