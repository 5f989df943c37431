/*
 * Checks that the text readers for save_session arguments agree with the tree readers, which parse
 * the arguments into JSON first. Each entry of one shared case table is read both ways. When the
 * text reader accepts an entry, its session, its session-file text and the dispatcher's answer and
 * written bytes must match what the tree path gives. When it declines, the tree path decides
 * alone. Further tests check the folder reader, on raw text and on the members noted while
 * checking a request, and check that buffers reused from save to save carry nothing over.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_state.hpp"
#include "app/command_args.hpp"
#include "app/dispatcher.hpp"
#include "app/records_json.hpp"
#include "app/session_arg_text.hpp"
#include "app/session_file.hpp"
#include "framework/headless/headless_app.hpp"
#include "framework/request_text.hpp"
#include "support/scratch_folder.hpp"

namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using mf::fw::Answer;

// Renders a session as compact JSON, so sessions from the two readers can be compared as plain
// strings.
std::string compact(const mf::Session& s) {
    std::string out;
    mf::write_session_json(out, s);
    return out;
}

// The arguments as the tree readers take them.
std::expected<mf::Session, std::string> tree_session(const std::string& args) {
    // json::parse throws on malformed text, so every entry in the tables must be well-formed JSON
    // even when its arguments are wrong.
    const json tree = json::parse(args);
    // The command name passed here is the one that appears in the tree reader's error texts, such
    // as the folder error expected at the end of this file.
    return mf::arg_session(mf::ArgSource{"save_session", tree}, "session");
}

// Every case made this way carries the same folder member, so cases differ only in their session;
// the dispatcher test later swaps that member for a real folder through in_folder.
std::string args_with(const std::string& session) { return R"({"folder":"/s","session":)" + session + "}"; }

struct Case {
    // Label shown by SCOPED_TRACE when an expectation fails.
    const char* what;
    std::string args;
    bool plain;  // the page's own shape: read without the tree
};

// A function-local static, so the table is built once and shared by the three tests that walk it.
// An entry is plain when session_from_args_text must accept it. The rest must be declined:
// repeated session, mark or argument members; versions that are not a bare integer in
// 0..4294967295 (4294967295 passes, 4294967296 and 1.0 do not); other session or mark shapes;
// wrongly typed members; no session at all. Declining does not mean the arguments are wrong; it
// leaves them to the tree reader.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"plain",
         args_with(
             R"({"version":1,"photos":{"b.jpg":{"level":"coeur","comment":"x","emails":["a@b.c","d@e.f"],"social":true},"a.jpg":{}}})"),
         true},
        {"no photos", args_with(R"({"version":4294967295})"), true},
        {"blank marks kept", args_with(R"({"version":1,"photos":{"a.jpg":{"comment":" \n"},"b.jpg":{"level":null}}})"),
         true},
        {"white space everywhere",
         " { \"session\" : { \"photos\" : { \"a\" : { \"social\" : false } } , \"version\" : 2 } , \"folder\" : \"/s\" "
         "} ",
         true},
        {"escapes",
         args_with(R"({"version":1,"photos":{"q\"b\\c\/d":{"comment":"\b\f\n\r\t\u0000\u001f\u00e9\u20ac"}}})"), true},
        {"surrogate pairs", args_with(R"({"version":1,"photos":{"\ud83d\ude00.jpg":{"comment":"\uD834\uDD1E"}}})"),
         true},
        {"raw UTF-8", args_with("{\"version\":1,\"photos\":{\"\xC3\xA9t\xC3\xA9.jpg\":{\"level\":\"\xE2\x9D\xA4\"}}}"),
         true},
        {"an escaped key", args_with(R"({"vers\u0069on":3,"photos":{"a":{"comm\u0065nt":"c"}}})"), true},
        {"unknown keys anywhere",
         R"({"x":[{"y":null}],"folder":"/s","session":{"extra":{"deep":[1,2.5,"s",true]},"version":1,"photos":{"a":{"why":{},"comment":"c"}}},"z":-1e5})",
         true},
        {"a photo given twice",
         args_with(R"({"version":1,"photos":{"a":{"comment":"first"},"b":{},"a":{"comment":"second"}}})"), true},
        {"a repeated session member", args_with(R"({"version":1,"version":2})"), false},
        {"a repeated mark member", args_with(R"({"version":1,"photos":{"a":{"comment":1,"comment":"ok"}}})"), false},
        {"a repeated argument", R"({"folder":"/s","session":5,"session":{"version":1}})", false},
        {"version -0", args_with(R"({"version":-0})"), false},
        {"version 1.0", args_with(R"({"version":1.0})"), false},
        {"version 1e2", args_with(R"({"version":1e2})"), false},
        {"version -1", args_with(R"({"version":-1})"), false},
        {"version 2^32", args_with(R"({"version":4294967296})"), false},
        {"version huge", args_with(R"({"version":18446744073709551616})"), false},
        {"version text", args_with(R"({"version":"1"})"), false},
        {"no version", args_with(R"({"photos":{}})"), false},
        {"session array form", args_with(R"([7,{"a":{"comment":"c"}}])"), false},
        {"session too long", args_with(R"([1,{},3])"), false},
        {"session null", args_with("null"), false},
        {"photos array", args_with(R"({"version":1,"photos":[]})"), false},
        {"mark array form", args_with(R"({"version":1,"photos":{"a":["coeur","c",["e"],true]}})"), false},
        {"mark too long", args_with(R"({"version":1,"photos":{"a":[null,"",[],false,1]}})"), false},
        {"comment null", args_with(R"({"version":1,"photos":{"a":{"comment":null}}})"), false},
        {"level number", args_with(R"({"version":1,"photos":{"a":{"level":5}}})"), false},
        {"e-mail number", args_with(R"({"version":1,"photos":{"a":{"emails":["a@b.c",1]}}})"), false},
        {"social text", args_with(R"({"version":1,"photos":{"a":{"social":"true"}}})"), false},
        {"errors in two marks and the version",
         args_with(R"({"version":-1,"photos":{"b":{"level":1},"a":{"social":0}}})"), false},
        {"errors in two members of a mark",
         args_with(R"({"version":1,"photos":{"a":{"social":0,"level":1,"emails":0,"comment":0}}})"), false},
        {"a bad mark given again well", args_with(R"({"version":1,"photos":{"a":{"social":0},"a":{}}})"), false},
        {"no session", R"({"folder":"/s"})", false},
        {"arguments not an object", R"(["/s",{"version":1}])", false},
    };
    return all;
}

// For each case, acceptance must equal plain. An accepted case must also be accepted by the tree
// reader and must render to the same compact session. A declined case is not checked further.
TEST(SessionArgText, ReadsWhatTheTreeReadersReadOrGivesUp) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        const auto tree = tree_session(c.args);
        const auto fast = mf::session_from_args_text(c.args);
        EXPECT_EQ(fast.has_value(), c.plain);
        if (fast) {
            // ASSERT rather than EXPECT, because *tree is dereferenced on the next line.
            ASSERT_TRUE(tree.has_value()) << tree.error();
            EXPECT_EQ(compact(*fast), compact(*tree));
        }
    }
}

// Written from the request's text, the file's text is the records' text,
// byte for byte, names out of order or repeated included; a version after the
// photos needs the records.
TEST(SessionArgText, FileTextWrittenAsReadIsTheRecordsText) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        // Declining is allowed here even for plain cases; only a text that is produced is compared
        // with session_file_text of the tree session.
        if (const auto text = mf::session_file_text_from_args_text(c.args)) {
            const auto tree = tree_session(c.args);
            ASSERT_TRUE(tree.has_value()) << tree.error();
            EXPECT_EQ(*text, mf::session_file_text(*tree));
        }
    }
    const std::pair<std::string, bool> more[] = {
        // arguments, written as read
        {args_with(
             R"({"version":7,"photos":{"a":{"level":"x","comment":" ","emails":[],"social":false},"b":{"comment":"\u00a0\t"},"c":{"emails":["e\"1","e\u00e92"]},"d":{"level":null,"social":true}}})"),
         true},
        {args_with(R"({"version":1,"photos":{"a":{},"b":{"comment":"\u2003"}}})"), true},
        {args_with(R"({"version":1,"photos":{"\u0061":{"comment":"x"},"a\u0000":{"comment":"y"},"b":{"comment":"z"}}})"),
         true},
        {args_with(R"({"version":1,"photos":{"b":{"comment":"x"},"a":{"comment":"y"}}})"), true},
        {args_with(R"({"version":1,"photos":{"a":{"comment":"x"},"a":{"comment":"y"}}})"), true},
        {args_with(
             R"({"version":1,"photos":{"c":{"social":true},"a":{"comment":"x"},"b":{},"a":{"comment":" "},"c":{"level":"non"},"b":{"level":"peut"}}})"),
         true},
        {args_with(
             R"({"version":1,"photos":{"b":{},"a":{"comment":"\u00e9"},"\u0061":{"emails":["x"]},"a\u0000":{"social":true}}})"),
         true},
        {args_with(R"({"version":1,"photos":{"a":{"comment":"x"},"\u0061":{}}})"), true},
        {args_with(
             R"({"version":1,"photos":{"c":{"emails":["c1","c2"]},"a":{"emails":["a1"],"level":"coeur"},"b":{"emails":["b\u00e91"]},"a":{"emails":["a2","a3"]}}})"),
         true},
        // Late marks around, before and in place of marks already written (one of them blank).
        {args_with(
             R"({"version":1,"photos":{"b":{"comment":"x"},"c":{},"d\u0021":{"social":true},"e":{"level":"peut"},"a":{"emails":["z"]},"d!":{"comment":" "},"e":{"level":"non"},"f":{}}})"),
         true},
        {args_with(R"({"version":1,"photos":{"IMG_10.jpg":{"social":true},"IMG_9.jpg":{"social":true}}})"), true},
        // Names alike in their first sixteen bytes, or apart only by a NUL byte at the end.
        {args_with(
             R"({"version":1,"photos":{"abcdefghijklmnop2":{"social":true},"abcdefghijklmnop1":{"level":"non"},"abcdefghijklmnop":{"comment":"p"},"abcdefghijklmno\u0000":{"comment":"z"},"abcdefghijklmno":{"comment":"o"},"abcdefghijklmnop1":{"level":"coeur"}}})"),
         true},
        {args_with(R"({"photos":{"a":{"comment":"x"}},"version":1})"), false},
        {args_with(R"({"photos":{},"version":1})"), false},
        {args_with(R"({"version":1,"photos":{"a":{"comment":"x"}},"photos":{}})"), false},
        {args_with(R"({"version":3,"other":{"photos":[1]}})"), true},
    };
    for (const auto& [args, written] : more) {
        SCOPED_TRACE(args);
        const auto text = mf::session_file_text_from_args_text(args);
        // The flag is checked exactly, so producing text for a declined input fails just as
        // declining a written one does.
        EXPECT_EQ(text.has_value(), written);
        if (!text) continue;
        const auto tree = tree_session(args);
        ASSERT_TRUE(tree.has_value()) << tree.error();
        EXPECT_EQ(*text, mf::session_file_text(*tree));
    }
}

TEST(SessionArgText, FolderIsReadOnlyWhenItIsOneString) {
    const std::pair<const char*, std::optional<std::string>> folders[] = {
        {R"({"session":{},"folder":"/a\/b\u00e9"})", "/a/b\xC3\xA9"},
        {R"({"folder":"/s/"})", "/s/"},
        {R"({"folder":5})", std::nullopt},
        {R"({"folder":null})", std::nullopt},
        {R"({"folder":"/a","folder":"/b"})", std::nullopt},
        {R"({"Folder":"/a"})", std::nullopt},
        {R"(["/a"])", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& [args, want] : folders) {
        EXPECT_EQ(mf::folder_from_args_text(args), want) << args;
        // From the members the bridge noted while checking the request.
        // The request's views point into this text: it must outlive them.
        const std::string text = std::string(R"({"cmd":"save_session","args":)") + args + "}";
        // check_request_text takes the full request text; its args view and noted members are then
        // handed to the second overload, which must agree with the first.
        auto request = mf::fw::check_request_text(text);
        ASSERT_TRUE(request) << args;
        EXPECT_EQ(mf::folder_from_args_text(request->args, request->args_members), want) << args;
    }
}

// A save's buffers are kept from one save to the next: what an earlier save
// left in them (a longer text, late marks put in order) never shows in a later one.
TEST(SessionArgText, BuffersKeptFromSaveToSave) {
    // The first save leaves the longest text and puts a repeated name ("a") out of order. The
    // saves after it are shorter or have fewer marks, so a stale tail or a stale late mark would
    // show up as a mismatch.
    const std::string saves[] = {
        args_with(
            R"({"version":1,"photos":{"b":{"comment":"long enough to leave a tail"},"c":{},"a":{"level":"peut"},"d":{"social":true},"a":{"emails":["x@y.z"]}}})"),
        args_with(R"({"version":1,"photos":{"a":{"comment":"x"}}})"),
        args_with(R"({"version":2,"photos":{"c":{"level":"non"},"a":{"comment":"y"}}})"),
        args_with(R"({"version":1})"),
        args_with(R"({"version":1,"photos":{"b":{"social":true},"a":{}}})"),
    };
    // One buffers object serves every save, and its text member is compared directly, so each call
    // must overwrite it entirely.
    mf::SessionTextBuffers buffers;
    for (const auto& args : saves) {
        SCOPED_TRACE(args);
        ASSERT_TRUE(mf::session_file_text_from_args_text(args, buffers));
        const auto tree = tree_session(args);
        ASSERT_TRUE(tree.has_value()) << tree.error();
        EXPECT_EQ(buffers.text, mf::session_file_text(*tree));
    }
}

// Gives "(none)" when the file cannot be opened, so two runs that both write nothing compare equal
// and still differ from any written file.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(none)";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Through the dispatcher, arguments left as text (as the bridge sends them)
// and arguments given as a tree answer alike and write the same bytes.
TEST(SessionArgText, TextAndTreeArgumentsAnswerAndWriteAlike) {
    mf::test::ScratchFolder dir;
    // The dispatcher answers through the app's main queue, which save below runs until an answer
    // arrives.
    mf::fw::headless::HeadlessApp app;
    mf::AppState state;
    const std::string folder = dir.make_folder("s");
    // Builds the same request either with payload_text, the text path, or with a parsed payload,
    // the tree path. It dispatches the request, then returns the answer together with the session
    // file's bytes.
    auto save = [&](const std::string& args, bool as_text) {
        std::optional<Answer> got;
        mf::fw::InvokeRequest r;
        r.command = "save_session";
        if (as_text) {
            r.payload_text = args;
        } else {
            r.payload = json::parse(args);
        }
        r.resolve = mf::fw::Resolver([&](Answer a) { got = std::move(a); });
        EXPECT_TRUE(mf::dispatch_command(app, state, r));
        // The answer arrives asynchronously on the main queue, so without running it got would
        // stay empty; the 30-second limit keeps a lost answer from hanging the test.
        app.main_queue().run_until([&] { return got.has_value(); }, 30s);
        // A missing answer becomes "(no answer)" rather than an empty optional, so the comparison
        // fails visibly.
        return std::pair(got.value_or(Answer("(no answer)")), file_bytes(folder + "/.morrowfell.json"));
    };
    // Replaces the first exact "folder":"/s" with the scratch folder, JSON-escaped by dump() so
    // the path stays a valid string. Cases without that exact text, such as the spaced or array
    // forms, pass through unchanged, and both paths still get identical text.
    auto in_folder = [&](std::string args) {
        const std::string from = R"("folder":"/s")";
        if (auto at = args.find(from); at != std::string::npos)
            args.replace(at, from.size(), "\"folder\":" + json(folder).dump());
        return args;
    };
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string args = in_folder(c.args);
        // The file is removed before each run, so the bytes compared come from that save alone.
        std::remove((folder + "/.morrowfell.json").c_str());
        const auto by_tree = save(args, false);
        std::remove((folder + "/.morrowfell.json").c_str());
        const auto by_text = save(args, true);
        EXPECT_EQ(by_text.first, by_tree.first);
        EXPECT_EQ(by_text.second, by_tree.second);
    }
    // A bad folder is answered at once, by the tree reader's text.
    EXPECT_EQ(save(R"({"folder":5,"session":{"version":1}})", true).first,
              Answer(std::unexpected(std::string(
                  "invalid args `folder` for command `save_session`: invalid type: integer `5`, expected a string"))));
}

}  // namespace
