// The command table: exact names, arguments read in order up to the first bad
// one, worker commands answered on the main thread, in-order commands one at
// a time in the order sent, and the not-found answer.

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Reset before each case; it shows how many arguments dispatch read before stopping.
int g_reads = 0;  // how many arguments the counting reader looked at

// Each call counts, then lets arg_record fetch the key. The lambda only judges a value that is
// present; the missing-key text comes from arg_record.
ArgResult<int> counted_int(const ArgSource& src, std::string_view key) {
    ++g_reads;
    return mf::fw::arg_record<int>(src, key, [](const json& v) -> std::expected<int, std::string> {
        if (!v.is_number_integer()) return std::unexpected(std::string("not an integer"));
        return v.get<int>();
    });
}

// What the in-order handler records: which runs started and ended, in what
// order and on which thread; the run tagged "hold" waits until released.
struct InOrderLog {
    // m guards events, threads and released; cv is notified at each start and on release.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    bool released = false;

    void run(const std::string& tag) {
        std::unique_lock lock(m);
        events.push_back("start " + tag);
        threads.push_back(std::this_thread::get_id());
        cv.notify_all();
        // wait_for releases m while the "hold" run waits, so a run started early could still
        // record events, and the test checks that none does.
        if (tag == "hold") cv.wait_for(lock, 20s, [&] { return released; });
        events.push_back("end " + tag);
    }
    bool wait_for_events(std::size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 20s, [&] { return events.size() >= n; });
    }
    void release() {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
};

// base is added to sum's result. log is used only by "step", so it must be set for that command.
struct Context {
    int base = 0;
    InOrderLog* log = nullptr;
};

// Built once, with one command for each RunsOn choice.
const std::array<mf::fw::Command<Context>, 3>& table() {
    static const std::array<mf::fw::Command<Context>, 3> t{
        mf::fw::command<Context>(
            "sum", RunsOn::main_thread,
            [](const Context& c, int a, int b, int d) { return Answer(std::to_string(c.base + a + b + d)); },
            Arg{"a", counted_int}, Arg{"b", counted_int}, Arg{"d", counted_int}),
        mf::fw::command<Context>(
            "where", RunsOn::blocking_worker,
            [](const Context&, const std::string& tag) { return Answer(json(tag).dump()); },
            Arg{"tag", mf::fw::arg_string}),
        mf::fw::command<Context>(
            "step", RunsOn::in_order,
            [](const Context& c, const std::string& tag) {
                c.log->run(tag);
                return Answer(json(tag).dump());
            },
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

// The resolver writes through a pointer to out. It counts its calls so a second answer would show.
// The main queue is pumped until an answer arrives, or at once when dispatch declined the request;
// the limit is 10 s.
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
    // A fresh serial queue for each call, since these requests need no ordering.
    mf::fw::SerialQueues in_order;
    out.handled = mf::fw::dispatch<Context>(table(), app, in_order, Context{100}, request);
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
    // Reading stops at the first bad argument. A bad "a" gives 1 read and a missing "b" gives 2.
    // For an array payload "a" is missing, so only 1 read is made.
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
    // Case, trailing spaces, prefixes and a "plugin:" prefix all miss, and an unmatched name gets
    // no answer from dispatch.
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
    // The handler runs on a worker, but the answer comes back through the main queue to the test
    // thread.
    EXPECT_EQ(sent.answered_on, std::this_thread::get_id());
    // Its argument error goes the same way.
    sent = send(app, "where", json{{"tag", 1}});
    EXPECT_EQ(sent.answer, Answer(std::unexpected("invalid args `tag` for command `where`: invalid type: integer `1`, "
                                                  "expected a string")));
}

TEST(CommandTable, InOrderCommandsRunOneAtATimeInTheOrderSentAndAnswerOnTheMainThread) {
    mf::fw::headless::Options options;
    // Four free workers could take later requests early, so any ordering must come from the
    // SerialQueues.
    options.workers = 4;  // free workers that could take the later requests early
    mf::fw::headless::HeadlessApp app(options);
    mf::fw::SerialQueues in_order;
    InOrderLog log;
    std::vector<std::string> answers;
    std::vector<std::thread::id> answered_on;
    auto send_step = [&](json payload) {
        InvokeRequest request;
        request.command = "step";
        request.payload = std::move(payload);
        request.resolve = Resolver([&](Answer a) {
            answers.push_back(a ? *a : "error: " + a.error());
            answered_on.push_back(std::this_thread::get_id());
        });
        EXPECT_TRUE(mf::fw::dispatch<Context>(table(), app, in_order, Context{0, &log}, request));
        // After dispatch the request's resolver is empty because it was moved into the queued job.
        EXPECT_FALSE(request.resolve);  // the job took the request with it
    };
    send_step({{"tag", "hold"}});
    // Its argument error is answered second, in the order sent, not at once.
    send_step({{"tag", 7}});  // an argument error waits its turn too
    send_step({{"tag", "b"}});
    send_step({{"tag", "c"}});

    // The first runs off the main thread; nothing else starts while it does,
    // and the main thread stays free.
    ASSERT_TRUE(log.wait_for_events(1));
    // Pumping the main queue while "hold" is held shows no answer arrives early and that the main
    // thread is not blocked.
    app.main_queue().run_until_idle(50ms, 1s);
    EXPECT_TRUE(answers.empty());
    {
        std::lock_guard lock(log.m);
        EXPECT_EQ(log.events, (std::vector<std::string>{"start hold"}));
        EXPECT_NE(log.threads.at(0), std::this_thread::get_id());
    }
    log.release();
    ASSERT_TRUE(app.main_queue().run_until([&] { return answers.size() == 4; }, 20s));
    EXPECT_EQ(answers, (std::vector<std::string>{
                           R"("hold")",
                           "error: invalid args `tag` for command `step`: invalid type: integer `7`, expected a string",
                           R"("b")", R"("c")"}));
    // The request with the bad argument never reaches the handler, so it records no events.
    EXPECT_EQ(log.events, (std::vector<std::string>{"start hold", "end hold", "start b", "end b", "start c", "end c"}));
    for (auto id : answered_on) EXPECT_EQ(id, std::this_thread::get_id());
}

// invoke_or_not_found answers "Command … not found" when there is no handler or the handler
// returns false. A true return leaves answering to the handler, now or later.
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
        // Never more than one answer, even when the handler itself answered.
        EXPECT_LE(answers, 1);
    }
}

}  // namespace
