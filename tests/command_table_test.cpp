// The command table: exact names, arguments read in order up to the first bad
// one, worker commands answered on the main thread, and the not-found answer.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/command_table.hpp"
#include "framework/headless/headless_app.hpp"

namespace {

using namespace std::chrono_literals;
using mf::fw::Answer;
using mf::fw::Arg;
using mf::fw::ArgResult;
using mf::fw::ArgSource;
using mf::fw::InvokeRequest;
using mf::fw::Resolver;
using mf::fw::RunsOn;
using json = nlohmann::json;

int g_reads = 0;  // how many arguments the counting reader looked at

ArgResult<int> counted_int(const ArgSource& src, std::string_view key) {
    ++g_reads;
    return mf::fw::arg_record<int>(src, key, [](const json& v) -> std::expected<int, std::string> {
        if (!v.is_number_integer()) return std::unexpected(std::string("not an integer"));
        return v.get<int>();
    });
}

struct Context {
    int base = 0;
};

const std::array<mf::fw::Command<Context>, 2>& table() {
    static const std::array<mf::fw::Command<Context>, 2> t{
        mf::fw::command<Context>(
            "sum", RunsOn::main_thread,
            [](const Context& c, int a, int b, int d) { return Answer(std::to_string(c.base + a + b + d)); },
            Arg{"a", counted_int}, Arg{"b", counted_int}, Arg{"d", counted_int}),
        mf::fw::command<Context>(
            "where", RunsOn::blocking_worker,
            [](const Context&, const std::string& tag) { return Answer(json(tag).dump()); },
            Arg{"tag", mf::fw::arg_string}),
    };
    return t;
}

struct Sent {
    bool handled = false;
    std::optional<Answer> answer;
    int answers = 0;
    std::thread::id answered_on;
};

Sent send(mf::fw::headless::HeadlessApp& app, std::string command, json payload) {
    Sent out;
    InvokeRequest request;
    request.command = std::move(command);
    request.payload = std::move(payload);
    auto* o = &out;
    request.resolve = Resolver([o](Answer a) {
        ++o->answers;
        o->answer = std::move(a);
        o->answered_on = std::this_thread::get_id();
    });
    out.handled = mf::fw::dispatch<Context>(table(), app, Context{100}, request);
    app.main_queue().run_until([&] { return !out.handled || out.answers > 0; }, 10s);
    return out;
}

TEST(CommandTable, ArgumentsAreReadInOrderAndTheFirstBadOneEndsTheReading) {
    mf::fw::headless::HeadlessApp app;
    struct Case {
        const char* payload;
        int reads;
        Answer answer;
    };
    const Case cases[] = {
        {R"({"a":1,"b":2,"d":3})", 3, Answer("106")},
        {R"({"a":"x","b":"y"})", 1, std::unexpected("invalid args `a` for command `sum`: not an integer")},
        {R"({"a":1,"d":3})", 2,
         std::unexpected("invalid args `b` for command `sum`: command sum missing required key b")},
        {R"([1,2,3])", 1, std::unexpected("invalid args `a` for command `sum`: command sum missing required key a")},
    };
    for (const Case& c : cases) {
        g_reads = 0;
        Sent sent = send(app, "sum", json::parse(c.payload));
        EXPECT_TRUE(sent.handled) << c.payload;
        EXPECT_EQ(sent.answers, 1) << c.payload;
        EXPECT_EQ(sent.answer, c.answer) << c.payload;
        EXPECT_EQ(g_reads, c.reads) << c.payload;
    }
}

TEST(CommandTable, NamesMatchExactlyAndOthersAreLeftUnanswered) {
    mf::fw::headless::HeadlessApp app;
    for (const char* name : {"Sum", "sum ", "su", "", "plugin:sum"}) {
        Sent sent = send(app, name, json::object());
        EXPECT_FALSE(sent.handled) << name;
        EXPECT_EQ(sent.answers, 0) << name;
    }
}

TEST(CommandTable, AWorkerCommandIsAnsweredLaterOnTheMainThread) {
    mf::fw::headless::HeadlessApp app;
    Sent sent = send(app, "where", json{{"tag", "w"}});
    ASSERT_TRUE(sent.handled);
    EXPECT_EQ(sent.answer, Answer(R"("w")"));
    EXPECT_EQ(sent.answered_on, std::this_thread::get_id());
    // Its argument error takes the same road.
    sent = send(app, "where", json{{"tag", 1}});
    EXPECT_EQ(sent.answer, Answer(std::unexpected("invalid args `tag` for command `where`: invalid type: integer `1`, "
                                                  "expected a string")));
}

TEST(CommandTable, ARequestNoHandlerTakesIsAnsweredNotFoundOnce) {
    struct Case {
        mf::fw::InvokeHandler handler;
        std::optional<Answer> answer;
    };
    const Case cases[] = {
        {nullptr, std::unexpected("Command nope not found")},
        {[](InvokeRequest&) { return false; }, std::unexpected("Command nope not found")},
        {[](InvokeRequest& r) {
             r.resolve(Answer("1"));
             return true;
         },
         Answer("1")},
        // Taken and answered later: nothing now.
        {[](InvokeRequest&) { return true; }, std::nullopt},
    };
    for (const Case& c : cases) {
        int answers = 0;
        std::optional<Answer> got;
        InvokeRequest request;
        request.command = "nope";
        request.resolve = Resolver([&](Answer a) {
            ++answers;
            got = std::move(a);
        });
        mf::fw::invoke_or_not_found(c.handler, request);
        EXPECT_EQ(got, c.answer);
        EXPECT_LE(answers, 1);
    }
}

}  // namespace
