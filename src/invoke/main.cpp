// morrowfell-invoke: runs the application's commands without a window.
//
// Reads one request per line on stdin:
//     {"id": 1, "cmd": "open_folder", "args": {"folder": "/shoot", "watch": true}}
// and writes one JSON line per answer and per event on stdout:
//     {"id":1,"ok":<value>}   {"id":1,"err":"<text>"}   {"event":"photo-added","payload":{...}}
// A line that is not such a request gets {"id":null,"err":"<why>"} and reading
// goes on. At the end of input it waits for the answers still to come (the
// thumbnails), then exits 0. `--linger SECONDS` keeps printing events that
// long after the end of input (a watched folder keeps announcing photos).

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app_state.hpp"
#include "app/dispatcher.hpp"
#include "base/json_write.hpp"
#include "framework/headless/headless_app.hpp"

namespace {

std::mutex g_out_mutex;

void write_line(std::string line) {
    line.push_back('\n');
    std::lock_guard lock(g_out_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string answer_line(const std::string& id_json, const mf::fw::Answer& answer) {
    std::string line = "{\"id\":" + id_json;
    if (answer) {
        line += ",\"ok\":" + *answer;
    } else {
        line += ",\"err\":";
        mf::append_json_string(line, answer.error());
    }
    line += "}";
    return line;
}

int usage(const char* why) {
    std::fprintf(stderr, "morrowfell-invoke: %s\nusage: morrowfell-invoke [--linger SECONDS] < requests\n", why);
    return 2;
}

}  // namespace

// Nothing here is meant to throw; one that does (memory gone) is a fault that
// ends the process at the throw, where std::terminate names the exception and
// the core dump still has the stack. A catch here would first unwind into
// joining the reader thread, which may wait on stdin for ever.
// NOLINTNEXTLINE(bugprone-exception-escape): see above
int main(int argc, char** argv) {
    double linger_seconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--linger") {
            if (i + 1 == argc) return usage("--linger needs a number of seconds");
            char* end = nullptr;
            linger_seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(linger_seconds >= 0) || linger_seconds > 86400) {
                return usage("--linger needs a number of seconds");
            }
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }

    mf::fw::headless::Options options;
    options.on_emit = [](const mf::fw::headless::Event& e) {
        std::string line = "{\"event\":";
        mf::append_json_string(line, e.name);
        line += ",\"payload\":" + (e.payload_json.empty() ? std::string("null") : e.payload_json) + "}";
        write_line(std::move(line));
    };
    auto app = std::make_unique<mf::fw::headless::HeadlessApp>(std::move(options));
    auto state = std::make_unique<mf::AppState>();
    auto& queue = app->main_queue();
    const mf::fw::InvokeHandler commands = mf::dispatch_command(*app, *state);

    std::size_t outstanding = 0;  // touched on this (the main) thread only
    bool input_done = false;

    auto handle_line = [&](const std::string& text) {
        if (text.find_first_not_of(" \t\r") == std::string::npos) return;
        auto line = nlohmann::json::parse(text, nullptr, false);
        auto reject = [](std::string why) { write_line(answer_line("null", std::unexpected(std::move(why)))); };
        if (line.is_discarded()) return reject("the line is not JSON");
        if (!line.is_object()) return reject("the line is not a JSON object");
        auto id = line.find("id");
        if (id == line.end() || !(id->is_number_integer())) {
            return reject("the request has no integer `id`");
        }
        auto cmd = line.find("cmd");
        if (cmd == line.end() || !cmd->is_string()) {
            return reject("the request has no string `cmd`");
        }
        mf::fw::InvokeRequest request;
        request.command = cmd->get<std::string>();
        if (auto args = line.find("args"); args != line.end()) request.payload = *args;
        request.window_label = "main";
        std::string id_json = id->dump();
        ++outstanding;
        request.resolve = mf::fw::Resolver([&outstanding, id_json](mf::fw::Answer answer) {
            write_line(answer_line(id_json, answer));
            --outstanding;  // resolvers are called on the main thread
        });
        mf::fw::invoke_or_not_found(commands, request);
    };

    std::jthread reader([&queue, &handle_line, &input_done] {
        std::string text;
        while (std::getline(std::cin, text)) {
            queue.post([&handle_line, text] { handle_line(text); });
        }
        queue.post([&input_done] { input_done = true; });
    });

    using namespace std::chrono;
    constexpr auto kForever = hours(24 * 365);
    queue.run_until([&] { return input_done; }, kForever);
    if (linger_seconds > 0) {
        queue.run_until([] { return false; }, duration_cast<milliseconds>(duration<double>(linger_seconds)));
    }
    queue.run_until([&] { return outstanding == 0; }, kForever);
    reader.join();

    // Stop the watch (joins its thread), then leave without unwinding the
    // rest: photo threads are detached and may still hold the handle.
    state.reset();
    std::lock_guard lock(g_out_mutex);
    std::fflush(stdout);
    std::_Exit(0);
}
