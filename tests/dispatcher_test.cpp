/*
 * Checks mf::dispatch_command against a headless app: the exact text of argument errors,
 * exact-name routing that leaves unknown commands to the caller, and when and where answers
 * arrive. The Dispatcher fixture builds each InvokeRequest with a resolver that records into a
 * shared Outcome, and call() drains the app's main queue until the answer is in. HeldJobs wraps
 * the same app and keeps each blocking job instead of running it, so a test decides when and in
 * which order jobs finish. The ordering tests show saves and opens of one folder running in send
 * order while other folders go on, export-type commands sharing one queue, and answers being
 * delivered on the thread that runs the main queue.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_state.hpp"
#include "app/dispatcher.hpp"
#include "app/session_set_aside.hpp"
#include "base/json_write.hpp"
#include "framework/headless/headless_app.hpp"
#include "support/scratch_folder.hpp"

namespace {

using namespace std::chrono_literals;
using mf::fw::Answer;
using mf::fw::InvokeRequest;
using mf::fw::Resolver;
using mf::fw::headless::HeadlessApp;
using mf::test::ScratchFolder;
using json = nlohmann::json;

// Filled by the resolver send() installs: answers counts calls, so a second answer to one request
// shows up as 2; answered_on records the thread the answer arrived on, and handled is what
// dispatch_command returned.
struct Outcome {
    bool handled = false;
    int answers = 0;
    std::optional<Answer> answer;
    std::thread::id answered_on;
};

// Points the headless app's cache folder into the scratch folder, where thumbnails are later
// expected under cache/thumbs/.
mf::fw::headless::Options options_with_cache(const std::string& cache) {
    mf::fw::headless::Options options;
    options.cache_dir = std::expected<std::string, std::string>(cache);
    return options;
}

class Dispatcher : public ::testing::Test {
protected:
    ScratchFolder dir;
    HeadlessApp app{options_with_cache(dir.file("cache"))};
    mf::AppState state;  // after `app`: a watcher it holds goes first

    // Sends one request; a thumbnail's answer is awaited on the main queue.
    std::shared_ptr<Outcome> send(std::string command, json payload, bool bytes = false) {
        // Shared with the resolver, which may run after send returns, so the outcome stays alive
        // while either still uses it.
        auto out = std::make_shared<Outcome>();
        InvokeRequest request;
        request.command = std::move(command);
        request.payload = std::move(payload);
        request.bytes_payload = bytes;
        request.window_label = "main";
        request.resolve = Resolver([out](Answer a) {
            ++out->answers;
            out->answer = std::move(a);
            out->answered_on = std::this_thread::get_id();
        });
        // False for a name the dispatcher does not know; the resolver is then left unused.
        out->handled = mf::dispatch_command(app, state, request);
        return out;
    }

    Outcome call(std::string command, json payload, bool bytes = false) {
        auto out = send(std::move(command), std::move(payload), bytes);
        // Waits up to 30 s on the main queue for the first answer, then runs what is still pending
        // so a stray second answer would be counted; for an unhandled request only pending work is
        // run.
        if (out->handled) app.main_queue().run_until([&] { return out->answers > 0; }, 30s);
        app.main_queue().run_pending();
        return *out;
    }
};

// For example arg_error("watch", "open_folder", r) gives "invalid args `watch` for command
// `open_folder`: " followed by r.
std::string arg_error(const char* key, const char* command, const std::string& reason) {
    return std::string("invalid args `") + key + "` for command `" + command + "`: " + reason;
}

std::string missing(const char* key, const char* command) {
    // The missing-key reason repeats command and key: missing("items", "save_csv") ends with
    // "command save_csv missing required key items".
    return arg_error(key, command, std::string("command ") + command + " missing required key " + key);
}

// One decoding case: the command, its payload as JSON text, and the key and reason the single
// error answer must carry.
struct ArgCase {
    const char* command;
    const char* payload;  // JSON text
    const char* key;
    std::string reason;  // empty: the missing-key reason
};

// Keys are read in a fixed order per command and the first failure is reported, so
// {"folder":5,"watch":"x"} names folder. Key names match exactly ("Folder" and "rawfolder" count
// as missing), a null or array payload leaves the first key missing, a struct given as an array is
// checked by length (Session 2, Item 5, Labels 3, CsvText 11), and an Item's level may be null
// while its comment may not.
TEST_F(Dispatcher, ArgumentErrorsNameTheFirstBadArgumentWithItsExactText) {
    const ArgCase cases[] = {
        {"open_folder", R"({})", "folder", ""},
        {"open_folder", R"({"watch":true})", "folder", ""},
        {"open_folder", R"(null)", "folder", ""},
        {"open_folder", R"(["/x",true])", "folder", ""},
        {"open_folder", R"({"Folder":"/x","watch":true})", "folder", ""},
        {"open_folder", R"({"folder":1,"watch":true})", "folder", "invalid type: integer `1`, expected a string"},
        {"open_folder", R"({"folder":null,"watch":true})", "folder", "invalid type: null, expected a string"},
        {"open_folder", R"({"folder":["/x"],"watch":true})", "folder", "invalid type: sequence, expected a string"},
        {"open_folder", R"({"folder":{},"watch":true})", "folder", "invalid type: map, expected a string"},
        {"open_folder", R"({"folder":5,"watch":"x"})", "folder", "invalid type: integer `5`, expected a string"},
        {"open_folder", R"({"folder":"/x"})", "watch", ""},
        {"open_folder", R"({"folder":"/x","watch":1})", "watch", "invalid type: integer `1`, expected a boolean"},
        {"open_folder", R"({"folder":"/x","watch":"true"})", "watch",
         "invalid type: string \"true\", expected a boolean"},
        {"open_folder", R"({"folder":"/x","watch":null})", "watch", "invalid type: null, expected a boolean"},
        {"open_folder", R"({"folder":"/x","watch":0.0})", "watch",
         "invalid type: floating point `0.0`, expected a boolean"},

        {"save_session", R"({"session":{"version":1}})", "folder", ""},
        {"save_session", R"({"folder":"/x"})", "session", ""},
        {"save_session", R"({"folder":"/x","session":5})", "session",
         "invalid type: integer `5`, expected struct Session"},
        {"save_session", R"({"folder":"/x","session":[]})", "session",
         "invalid length 0, expected struct Session with 2 elements"},
        {"save_session", R"({"folder":"/x","session":{"photos":{}}})", "session", "missing field `version`"},
        {"save_session", R"({"folder":"/x","session":{"version":1,"photos":[]}})", "session",
         "invalid type: sequence, expected a map"},

        {"thumbnail", R"({})", "path", ""},
        {"thumbnail", R"({"path":true})", "path", "invalid type: boolean `true`, expected a string"},
        {"thumbnail", R"({"path":null})", "path", "invalid type: null, expected a string"},

        {"open_tv", R"({"monitor":-1})", "monitor", "invalid value: integer `-1`, expected usize"},
        {"open_tv", R"({"monitor":-9223372036854775808})", "monitor",
         "invalid value: integer `-9223372036854775808`, expected usize"},
        {"open_tv", R"({"monitor":1.5})", "monitor", "invalid type: floating point `1.5`, expected usize"},
        {"open_tv", R"({"monitor":1.0})", "monitor", "invalid type: floating point `1.0`, expected usize"},
        {"open_tv", R"({"monitor":"1"})", "monitor", "invalid type: string \"1\", expected usize"},
        {"open_tv", R"({"monitor":true})", "monitor", "invalid type: boolean `true`, expected usize"},
        {"open_tv", R"({"monitor":[0]})", "monitor", "invalid type: sequence, expected usize"},
        {"open_tv", R"({"monitor":{}})", "monitor", "invalid type: map, expected usize"},

        {"scan_raw", R"({"names":[]})", "rawFolder", ""},
        {"scan_raw", R"({"rawfolder":"/r","names":[]})", "rawFolder", ""},
        {"scan_raw", R"({"rawFolder":false,"names":5})", "rawFolder",
         "invalid type: boolean `false`, expected a string"},
        {"scan_raw", R"({"rawFolder":"/r"})", "names", ""},
        {"scan_raw", R"({"rawFolder":"/r","names":"a.jpg"})", "names",
         "invalid type: string \"a.jpg\", expected a sequence"},
        {"scan_raw", R"({"rawFolder":"/r","names":null})", "names", "invalid type: null, expected a sequence"},
        {"scan_raw", R"({"rawFolder":"/r","names":["a.jpg",2]})", "names",
         "invalid type: integer `2`, expected a string"},

        {"export_lightroom", R"({})", "rawFolder", ""},
        {"export_lightroom", R"({"rawFolder":"/r"})", "items", ""},
        {"export_lightroom", R"({"rawFolder":"/r","items":{},"includeNon":true})", "items",
         "invalid type: map, expected a sequence"},
        {"export_lightroom", R"({"rawFolder":"/r","items":[{"level":"coeur"}],"includeNon":1,"labels":[]})", "items",
         "missing field `name`"},
        {"export_lightroom", R"({"rawFolder":"/r","items":[]})", "includeNon", ""},
        {"export_lightroom", R"({"rawFolder":"/r","items":[],"includeNon":"yes"})", "includeNon",
         "invalid type: string \"yes\", expected a boolean"},
        {"export_lightroom", R"({"rawFolder":"/r","items":[],"includeNon":false})", "labels", ""},
        {"export_lightroom", R"({"rawFolder":"/r","items":[],"includeNon":false,"labels":{"coeur":"a","peut":"b"}})",
         "labels", "missing field `non`"},
        {"export_lightroom", R"({"rawFolder":"/r","items":[],"includeNon":false,"labels":5})", "labels",
         "invalid type: integer `5`, expected struct Labels"},
        {"export_lightroom", R"({"rawFolder":"/r","items":[],"includeNon":false,"labels":["a","b"]})", "labels",
         "invalid length 2, expected struct Labels with 3 elements"},

        {"save_csv", R"({})", "dest", ""},
        {"save_csv", R"({"dest":"/o.csv"})", "items", ""},
        {"save_csv", R"({"dest":"/o.csv","items":[["a"]]})", "items",
         "invalid length 1, expected struct Item with 5 elements"},
        {"save_csv", R"({"dest":"/o.csv","items":[["a",null,"",[],false,0]]})", "items",
         "invalid length 6, expected fewer elements in array"},
        {"save_csv", R"({"dest":"/o.csv","items":[{"name":"a","comment":null}]})", "items",
         "invalid type: null, expected a string"},
        {"save_csv", R"({"dest":"/o.csv","items":[]})", "text", ""},
        {"save_csv", R"({"dest":"/o.csv","items":[],"text":[]})", "text",
         "invalid length 0, expected struct CsvText with 11 elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.payload);
        auto out = call(c.command, json::parse(c.payload));
        // Each case must be handled and answered exactly once, with an error; a success prints its
        // text to show what came back instead.
        ASSERT_TRUE(out.handled);
        EXPECT_EQ(out.answers, 1);
        ASSERT_TRUE(out.answer.has_value());
        ASSERT_FALSE(out.answer->has_value()) << out.answer->value();
        std::string want = c.reason.empty() ? missing(c.key, c.command) : arg_error(c.key, c.command, c.reason);
        EXPECT_EQ(out.answer->error(), want);
    }
}

// With a bytes payload each command that takes arguments fails on its first key, with a reason
// naming the bytes payload.
TEST_F(Dispatcher, ABytesPayloadFailsOnTheFirstArgument) {
    const std::pair<const char*, const char*> first_keys[] = {
        {"open_folder", "folder"}, {"save_session", "folder"},        {"thumbnail", "path"}, {"open_tv", "monitor"},
        {"scan_raw", "rawFolder"}, {"export_lightroom", "rawFolder"}, {"save_csv", "dest"},
    };
    for (const auto& [command, key] : first_keys) {
        auto out = call(command, json::object(), /*bytes=*/true);
        ASSERT_TRUE(out.answer && !out.answer->has_value()) << command;
        EXPECT_EQ(out.answer->error(), arg_error(key, command,
                                                 std::string("command ") + command + " expected a value for key " +
                                                     key + " but the IPC call used a bytes payload"));
    }
    // Commands without arguments read nothing, so a bytes payload is no error.
    EXPECT_EQ(call("stop_watching", json::object(), true).answer, Answer("null"));
    EXPECT_EQ(call("close_tv", json::object(), true).answer, Answer("null"));
}

// Names match exactly: a change of case, a space before or after, a trailing newline or NUL byte,
// a shorter or longer spelling, or a plugin-style name is left unhandled and unanswered even with
// valid open_folder arguments.
TEST_F(Dispatcher, UnknownNamesAreLeftUnansweredForTheFramework) {
    const std::string names[] = {
        "Open_folder",
        "open_folder ",
        " open_tv",
        "OPEN_TV",
        "open_tv\n",
        std::string("open_tv\0", 8),
        "watch",
        "save_notes",
        "",
        "thumbnai",
        "thumbnails",
        "export_lightroo",
        "export_lightroom_",
        "plugin:window|set_fullscreen",
    };
    for (const auto& name : names) {
        auto out = call(name, json{{"folder", "/x"}, {"watch", true}});
        EXPECT_FALSE(out.handled) << name;
        EXPECT_EQ(out.answers, 0) << name;
    }
    // command_not_found puts the name in verbatim, so the trailing space in "open_folder " shows
    // as two spaces.
    EXPECT_EQ(mf::command_not_found("watch"), "Command watch not found");
    EXPECT_EQ(mf::command_not_found("open_folder "), "Command open_folder  not found");
}

// Commands without arguments answer the same for wrong keys or a null payload; list_monitors gives
// "[]" because this fixture sets no monitors on the headless app.
TEST_F(Dispatcher, CommandsWithoutArgumentsIgnoreWhateverIsSent) {
    const json junk = {{"folder", 1}, {"monitor", -1}};
    EXPECT_EQ(call("stop_watching", junk).answer, Answer("null"));
    EXPECT_EQ(call("stop_watching", nullptr).answer, Answer("null"));
    EXPECT_EQ(call("list_monitors", junk).answer, Answer("[]"));
    EXPECT_EQ(call("close_tv", junk).answer, Answer("null"));
}

// A request whose arguments fail to decode leaves state, allow list and files as they were, even
// when the arguments read before the bad one were good.
TEST_F(Dispatcher, AFailedArgumentChangesNothing) {
    dir.make_folder("a");
    dir.make_folder("b");
    // The valid open starts a watch on a; its pointer is kept to show the failed call below does
    // not replace it.
    ASSERT_TRUE(call("open_folder", {{"folder", dir.file("a")}, {"watch", true}}).answer->has_value());
    ASSERT_TRUE(state.watcher);
    auto* running = state.watcher.get();

    // The second folder exists; only `watch` is wrong.
    auto bad = call("open_folder", {{"folder", dir.file("b")}, {"watch", "yes"}});
    ASSERT_FALSE(bad.answer->has_value());
    EXPECT_EQ(state.watcher.get(), running);  // the running watch stays
    EXPECT_FALSE(app.allow_list().is_allowed(dir.file("b/x.jpg")));

    // The session lacks version, so save_session fails and no session file appears in b.
    auto no_session = call("save_session", {{"folder", dir.file("b")}, {"session", {{"photos", json::object()}}}});
    ASSERT_FALSE(no_session.answer->has_value());
    EXPECT_EQ(dir.listing().size(), 2u);  // "a" and "b" only, in the scratch folder
    EXPECT_FALSE(dir.exists("b/.morrowfell.json"));

    // save_csv without text writes no file.
    auto no_text = call("save_csv", {{"dest", dir.file("out.csv")}, {"items", json::array()}});
    ASSERT_FALSE(no_text.answer->has_value());
    EXPECT_FALSE(dir.exists("out.csv"));

    dir.make_folder("raw");
    dir.write("raw/a.CR3", "raw");
    // export_lightroom without labels leaves no sidecar next to the raw file.
    auto no_labels = call(
        "export_lightroom",
        {{"rawFolder", dir.file("raw")}, {"items", {{{"name", "a.jpg"}, {"level", "coeur"}}}}, {"includeNon", true}});
    ASSERT_FALSE(no_labels.answer->has_value());
    EXPECT_FALSE(dir.exists("raw/a.xmp"));
}

// Two displays side by side: the laptop at x 0 as primary and the TV at x 2880. Only index 1, the
// non-primary display, gives a fullscreen TV window; an absent, null or out-of-range monitor, and
// index 0, give one that is not fullscreen, and the largest 64-bit value still decodes as a usize.
TEST_F(Dispatcher, OpenTvReadsAbsentNullAndIndicesAsTheBodyExpects) {
    mf::fw::Monitor laptop, tv;
    laptop.width = 2880;
    laptop.height = 1800;
    laptop.scale_factor = 2;
    tv.x = 2880;
    tv.width = 3840;
    tv.height = 2160;
    tv.scale_factor = 2;
    app.set_monitors({laptop, tv});
    app.set_primary_monitor(laptop);

    struct Case {
        const char* payload;
        bool fullscreen;
    };
    const Case cases[] = {
        {R"({})", false},
        {R"({"monitor":null})", false},
        {R"(null)", false},  // no arguments at all
        {R"({"monitor":1})", true},
        {R"({"monitor":0})", false},  // the primary display
        {R"({"monitor":2})", false},  // past the list: not an error
        {R"({"monitor":18446744073709551615})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        // Each case starts with no TV window, so each builds a new one.
        app.destroy_window("tv");
        auto out = call("open_tv", json::parse(c.payload));
        ASSERT_EQ(out.answer, Answer("null"));
        ASSERT_TRUE(app.has_window("tv"));
        EXPECT_EQ(app.is_fullscreen("tv"), c.fullscreen);
    }

    // A bad monitor leaves the open TV window alone.
    auto built = app.built_windows().size();
    auto bad = call("open_tv", {{"monitor", -1}});
    ASSERT_FALSE(bad.answer->has_value());
    EXPECT_TRUE(app.has_window("tv"));
    EXPECT_EQ(app.built_windows().size(), built);
}

// A folder name with a quote, backslash, newline and tab comes back in the open_folder result
// escaped as json_string writes it, with no raw newline in the whole answer, and parses back to
// the exact name.
TEST_F(Dispatcher, StringsInAResultArriveEscapedAndIntact) {
    const std::string name = "q\"b\\c\nd\te";
    std::string folder = dir.make_folder(name);
    auto out = call("open_folder", {{"folder", folder}, {"watch", false}});
    ASSERT_TRUE(out.answer && out.answer->has_value()) << out.answer->error();
    const std::string& text = **out.answer;
    EXPECT_TRUE(text.starts_with("{\"folder\":" + mf::json_string(folder) + ","));
    EXPECT_NE(text.find("q\\\"b\\\\c\\nd\\te"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
    EXPECT_EQ(json::parse(text).at("folder"), folder);
}

TEST_F(Dispatcher, TheInvokeHandlerFormRoutesTheSameWay) {
    // dispatch_command(app, state) returns a handler that routes like the direct form. For an
    // unknown name it returns false without answering and without emptying request.resolve, so the
    // caller still holds the resolver to answer with.
    auto handler = mf::dispatch_command(app, state);
    std::optional<Answer> got;
    InvokeRequest known{"list_monitors", json::object(), false, "tv", Resolver([&](Answer a) { got = a; })};
    EXPECT_TRUE(handler(known));
    EXPECT_EQ(got, Answer("[]"));
    InvokeRequest unknown{"list_monitor", json::object(), false, "tv", Resolver([&](Answer a) { got = a; })};
    got.reset();
    EXPECT_FALSE(handler(unknown));
    EXPECT_FALSE(got);
    EXPECT_TRUE(unknown.resolve);  // still answerable by the framework
}

// Even a thumbnail that fails at once is answered only when the main queue runs, on the thread
// running it; run_until_idle afterwards gives a second answer the chance to appear, and none does.
TEST_F(Dispatcher, ThumbnailIsAnsweredLaterOnTheMainThread) {
    auto out = send("thumbnail", {{"path", dir.file("missing.jpg")}});
    EXPECT_TRUE(out->handled);
    EXPECT_EQ(out->answers, 0);  // nothing answers before the main queue runs
    ASSERT_TRUE(app.main_queue().run_until([&] { return out->answers > 0; }, 30s));
    app.main_queue().run_until_idle(20ms, 5s);
    EXPECT_EQ(out->answers, 1);
    EXPECT_EQ(out->answered_on, std::this_thread::get_id());
    ASSERT_FALSE(out->answer->has_value());
    // The error is the OS message with errno, with no command prefix.
    EXPECT_EQ(out->answer->error(), "No such file or directory (os error 2)");
}

// ImageMagick makes a 64 by 48 red JPEG; the answer is a JSON string naming a JPEG under the
// cache's thumbs folder that the allow list admits and that exists. Skipped without convert.
TEST_F(Dispatcher, ThumbnailOfARealPhotoAnswersAPathInTheAllowedCache) {
    if (!mf::test::tool_available("convert")) GTEST_SKIP() << "ImageMagick missing";
    std::string photo = dir.file("p.jpg");
    ASSERT_EQ(mf::test::run_tool({"convert", "-size", "64x48", "xc:red", photo}).status, 0);
    auto out = call("thumbnail", {{"path", photo}});
    ASSERT_TRUE(out.answer && out.answer->has_value()) << out.answer->error();
    std::string path = json::parse(**out.answer).get<std::string>();
    EXPECT_TRUE(path.starts_with(dir.file("cache/thumbs/"))) << path;
    EXPECT_TRUE(path.ends_with(".jpg"));
    EXPECT_TRUE(app.allow_list().is_allowed(path));
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
}

// Holds the blocking jobs so the test decides in which order they finish.
class HeldJobs final : public mf::fw::AppHandle {
public:
    explicit HeldJobs(HeadlessApp& inner) : inner_(inner) {}
    // Each job spawn_blocking received, in spawn order; tests run them by index or from the back
    // to choose the finishing order.
    std::vector<std::function<void()>> jobs;

    // Stores the job instead of running it; every other call is passed to the headless app, so
    // posts to the main queue still land on its queue.
    void spawn_blocking(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    void emit(std::string_view e, std::string p) override { inner_.emit(e, std::move(p)); }
    std::expected<void, std::string> allow_directory(const std::string& p) override {
        return inner_.allow_directory(p);
    }
    std::expected<std::string, std::string> app_cache_dir() override { return inner_.app_cache_dir(); }
    void post_to_main(std::function<void()> fn) override { inner_.post_to_main(std::move(fn)); }
    bool has_window(std::string_view l) override { return inner_.has_window(l); }
    std::expected<void, std::string> request_close(std::string_view l) override { return inner_.request_close(l); }
    void destroy_window(std::string_view l) override { inner_.destroy_window(l); }
    std::expected<void, std::string> build_window(const mf::fw::WindowSpec& s) override {
        return inner_.build_window(s);
    }
    std::expected<void, std::string> set_fullscreen(std::string_view l, bool on) override {
        return inner_.set_fullscreen(l, on);
    }
    std::expected<std::vector<mf::fw::Monitor>, std::string> monitors() override { return inner_.monitors(); }
    std::expected<std::optional<mf::fw::Monitor>, std::string> primary_monitor() override {
        return inner_.primary_monitor();
    }

private:
    HeadlessApp& inner_;
};

// Both thumbnails go through a blocking job, the second too though its payload lacks path. Running
// the second job first makes its answer arrive first: thumbnail answers follow finishing order,
// not send order.
TEST_F(Dispatcher, ThumbnailAnswersArriveInTheOrderTheyFinish) {
    HeldJobs held(app);
    std::vector<std::string> order;
    auto request = [&](const std::string& tag, json payload) {
        InvokeRequest r{"thumbnail", std::move(payload), false, "main",
                        Resolver([&order, tag](Answer) { order.push_back(tag); })};
        EXPECT_TRUE(mf::dispatch_command(held, state, r));
        EXPECT_FALSE(r.resolve);  // the task took the request with it
    };
    request("first", {{"path", dir.file("a.jpg")}});
    request("second", json::object());
    ASSERT_EQ(held.jobs.size(), 2u);
    held.jobs[1]();
    app.main_queue().run_pending();
    held.jobs[0]();
    app.main_queue().run_pending();
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

// A session whose marks say which save wrote it.
json session_of(int n) { return {{"version", n}, {"photos", {{"a.jpg", {{"comment", "save " + std::to_string(n)}}}}}}; }

// Sixty saves of one folder sent at once on the real workers. The spelling cycles with n % 3: 1
// gives folder, 2 folder + "/./", 0 folder + "/"; as all share one queue, each save answers "null"
// and the file ends with save 60's session.
TEST_F(Dispatcher, SavesOfOneFolderLandInTheOrderSentAndTheLastWins) {
    const std::string folder = dir.make_folder("shoot");
    std::vector<std::shared_ptr<Outcome>> saves;
    std::vector<int> answered;
    for (int n = 1; n <= 60; ++n) {
        // Spellings of one folder share its queue.
        const std::string spelled = n % 3 == 0 ? folder + "/" : n % 3 == 1 ? folder : folder + "/./";
        auto out = send("save_session", {{"folder", spelled}, {"session", session_of(n)}});
        ASSERT_TRUE(out->handled);
        saves.push_back(out);
    }
    // Answers are awaited in send order, each checked to arrive on this thread.
    for (auto& out : saves) {
        ASSERT_TRUE(app.main_queue().run_until([&] { return out->answers > 0; }, 30s));
        EXPECT_EQ(out->answer, Answer("null"));
        EXPECT_EQ(out->answered_on, std::this_thread::get_id());
    }
    const mf::Session read = mf::open_session_file(folder).session;
    EXPECT_EQ(read.version, 60u);
    ASSERT_EQ(read.photos.size(), 1u);
    EXPECT_EQ(read.photos.at("a.jpg").comment, "save 60");
}

// Two saves, an open of the folder spelled with a trailing slash, and a third save, all held as
// jobs.
TEST_F(Dispatcher, AReopenReadsWhatTheSavesSentBeforeItWrote) {
    HeldJobs held(app);
    const std::string folder = dir.make_folder("shoot");
    std::vector<std::string> answers;
    auto request = [&](const char* command, json payload) {
        InvokeRequest r{command, std::move(payload), false, "main",
                        Resolver([&answers](Answer a) { answers.push_back(a ? *a : "error " + a.error()); })};
        EXPECT_TRUE(mf::dispatch_command(held, state, r));
    };
    request("save_session", {{"folder", folder}, {"session", session_of(1)}});
    request("save_session", {{"folder", folder}, {"session", session_of(2)}});
    request("open_folder", {{"folder", folder + "/"}, {"watch", true}});
    request("save_session", {{"folder", folder}, {"session", session_of(3)}});

    // What open_folder changes is done before any file work and any answer.
    EXPECT_TRUE(state.watcher);
    EXPECT_TRUE(app.allow_list().is_allowed(folder + "/x.jpg"));
    app.main_queue().run_pending();
    EXPECT_TRUE(answers.empty());

    // Whatever order the workers pick the jobs up in, the folder's work runs
    // in the order it was sent.
    while (!held.jobs.empty()) {
        // Runs the last spawned job first, the reverse of send order.
        auto job = std::move(held.jobs.back());
        held.jobs.pop_back();
        job();
    }
    app.main_queue().run_pending();
    // Answers come in send order. The open answers with the folder spelled as sent and the session
    // as saves 1 and 2 left it; save 3 wrote after that read, so the file holds version 3.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], "null");
    EXPECT_EQ(answers[1], "null");
    EXPECT_EQ(answers[3], "null");
    const json opened = json::parse(answers[2]);
    EXPECT_EQ(opened.at("folder"), folder + "/");
    EXPECT_EQ(opened.at("session"), json::parse(R"({"version":2,"photos":{"a.jpg":{"comment":"save 2"}}})"));
    EXPECT_EQ(mf::open_session_file(folder).session.version, 3u);
}

// Work for different folders is queued apart: b's open, spawned second, runs and answers while a's
// save is still held.
TEST_F(Dispatcher, ABusyFolderDoesNotHoldUpAnother) {
    HeldJobs held(app);
    const std::string a = dir.make_folder("a");
    const std::string b = dir.make_folder("b");
    std::optional<Answer> from_a, from_b;
    InvokeRequest save_a{
        "save_session", {{"folder", a}, {"session", session_of(1)}}, false, "main", Resolver([&](Answer x) {
            from_a = x;
        })};
    InvokeRequest open_b{
        "open_folder", {{"folder", b}, {"watch", false}}, false, "main", Resolver([&](Answer x) { from_b = x; })};
    ASSERT_TRUE(mf::dispatch_command(held, state, save_a));
    ASSERT_TRUE(mf::dispatch_command(held, state, open_b));
    ASSERT_EQ(held.jobs.size(), 2u);
    held.jobs[1]();  // b's work, while a's has not started
    app.main_queue().run_pending();
    ASSERT_TRUE(from_b && from_b->has_value());
    EXPECT_FALSE(from_a);
    held.jobs[0]();
    app.main_queue().run_pending();
    EXPECT_EQ(from_a, Answer("null"));
}

// The export dialog's commands: a sidecar item for `level`, labels and CSV texts.
json export_args(const std::string& raw, const char* level) {
    // One item IMG_1.JPG whose comment is "as " plus the level, so a sidecar's text shows which
    // export wrote it, and a label for each of the three levels.
    return {{"rawFolder", raw},
            {"items", {{{"name", "IMG_1.JPG"}, {"level", level}, {"comment", std::string("as ") + level}}}},
            {"includeNon", true},
            {"labels", {{"coeur", "Green"}, {"peut", "Yellow"}, {"non", "Red"}}}};
}

json csv_args(const std::string& dest, const std::string& name) {
    // Each of the eleven CsvText keys is given its own name as text, and the one item has a name
    // and nothing else, which the tests below accept.
    json text = json::object();
    for (const char* key :
         {"photo", "level", "stars", "comment", "emails", "social", "yes", "coeur", "peut", "non", "none"})
        text[key] = key;
    return {{"dest", dest}, {"items", {{{"name", name}}}}, {"text", text}};
}

// Six export-type commands are taken by the job queue instead of running on the main thread. The
// second save_csv lacks items and fails in its turn without stopping those after it, unlike
// open_folder, whose argument errors are answered during dispatch.
TEST_F(Dispatcher, ExportCommandsRunOffTheMainThreadInTheOrderSentAndAnswerOnIt) {
    HeldJobs held(app);
    const std::string raw = dir.make_folder("raw");
    dir.write("raw/IMG_1.CR3", "raw");
    std::vector<std::string> answers;
    std::vector<std::thread::id> answered_on;
    auto request = [&](const char* command, json payload) {
        InvokeRequest r{command, std::move(payload), false, "main",
                        Resolver([&answers, &answered_on, command = std::string(command)](Answer a) {
                            answers.push_back(command + " " + (a ? *a : "error " + a.error()));
                            answered_on.push_back(std::this_thread::get_id());
                        })};
        EXPECT_TRUE(mf::dispatch_command(held, state, r));
        EXPECT_FALSE(r.resolve);  // the queued job took the request
    };
    request("export_lightroom", export_args(raw, "coeur"));
    request("scan_raw", {{"rawFolder", raw}, {"names", {"IMG_1.JPG", "IMG_2.JPG"}}});
    request("export_lightroom", export_args(raw, "non"));
    request("save_csv", csv_args(dir.file("list.csv"), "first"));
    request("save_csv", {{"dest", dir.file("list.csv")}});
    request("save_csv", csv_args(dir.file("list.csv"), "last"));

    // Nothing is done on the main thread, which answers other commands meanwhile.
    EXPECT_EQ(held.jobs.size(), 1u);  // one queue: one worker takes all six in turn
    EXPECT_FALSE(dir.exists("raw/IMG_1.xmp"));
    EXPECT_FALSE(dir.exists("list.csv"));
    EXPECT_EQ(call("list_monitors", json::object()).answer, Answer("[]"));
    app.main_queue().run_pending();
    EXPECT_TRUE(answers.empty());

    // Whatever thread runs the queue, the answers come on the main thread.
    std::thread worker(std::move(held.jobs.front()));
    worker.join();
    app.main_queue().run_pending();
    ASSERT_EQ(answers.size(), 6u);
    // No sidecar existed, so the first export creates one; scan_raw finds IMG_1 by its CR3 file
    // and lists IMG_2.JPG as missing; the second export updates the sidecar, and the save_csv
    // answers follow in send order.
    EXPECT_EQ(answers[0], R"(export_lightroom {"created":1,"updated":0,"missing":[]})");
    EXPECT_EQ(answers[1], R"(scan_raw {"found":1,"missing":["IMG_2.JPG"],"extensions":["CR3"]})");
    EXPECT_EQ(answers[2], R"(export_lightroom {"created":0,"updated":1,"missing":[]})");
    EXPECT_EQ(answers[3], "save_csv null");
    EXPECT_EQ(answers[4], "save_csv error " + missing("items", "save_csv"));
    EXPECT_EQ(answers[5], "save_csv null");
    for (auto id : answered_on) EXPECT_EQ(id, std::this_thread::get_id());
    // The backup holds the first export's sidecar, the sidecar the second's.
    EXPECT_NE(dir.read("raw/IMG_1.xmp.bak").find("as coeur"), std::string::npos);
    EXPECT_NE(dir.read("raw/IMG_1.xmp").find("as non"), std::string::npos);
    EXPECT_NE(dir.read("list.csv").find("\"last\""), std::string::npos);
}

// Forty commands alternate on the real workers: odd n exports with coeur when n % 4 is 1 and peut
// otherwise, even n saves a list with "row n". Answers are awaited in send order and each must be
// a success on this thread.
TEST_F(Dispatcher, ExportCommandsKeepTheirOrderOnTheRealWorkers) {
    const std::string raw = dir.make_folder("raw");
    dir.write("raw/IMG_1.CR3", "raw");
    std::vector<std::shared_ptr<Outcome>> sent;
    for (int n = 1; n <= 40; ++n) {
        if (n % 2 == 0)
            sent.push_back(send("save_csv", csv_args(dir.file("list.csv"), "row " + std::to_string(n))));
        else
            sent.push_back(send("export_lightroom", export_args(raw, n % 4 == 1 ? "coeur" : "peut")));
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_TRUE(app.main_queue().run_until([&] { return sent[i]->answers > 0; }, 30s));
        ASSERT_TRUE(sent[i]->answer->has_value()) << sent[i]->answer->error();
        EXPECT_EQ(sent[i]->answered_on, std::this_thread::get_id());
    }
    // Only the first export created the sidecar; the last of each kind wins.
    EXPECT_EQ(**sent[0]->answer, R"({"created":1,"updated":0,"missing":[]})");
    // sent[i] holds n = i + 1, so the even indices from 2 are the exports after the first, each
    // updating the sidecar.
    for (std::size_t i = 2; i < sent.size(); i += 2)
        EXPECT_EQ(**sent[i]->answer, R"({"created":0,"updated":1,"missing":[]})");
    EXPECT_NE(dir.read("raw/IMG_1.xmp").find("as peut"), std::string::npos);  // n = 39
    EXPECT_NE(dir.read("list.csv").find("\"row 40\""), std::string::npos);
}

// open_folder failures are answered during dispatch and spawn no job: a missing path and a regular
// file both give folder_missing, and a missing watch key gives the argument error.
TEST_F(Dispatcher, OpenFolderFailuresAreAnsweredAtOnceWithoutQueuedWork) {
    HeldJobs held(app);
    dir.write("file.jpg", "x");
    const std::pair<json, std::string> cases[] = {
        {{{"folder", dir.file("gone")}, {"watch", false}}, "folder_missing"},
        {{{"folder", dir.file("file.jpg")}, {"watch", true}}, "folder_missing"},
        {{{"folder", dir.file("gone")}}, missing("watch", "open_folder")},
    };
    for (const auto& [payload, error] : cases) {
        std::optional<Answer> got;
        InvokeRequest r{"open_folder", payload, false, "main", Resolver([&](Answer x) { got = x; })};
        ASSERT_TRUE(mf::dispatch_command(held, state, r));
        ASSERT_TRUE(got) << payload.dump();
        EXPECT_EQ(*got, Answer(std::unexpected(error)));
    }
    EXPECT_TRUE(held.jobs.empty());
}

}  // namespace
