#pragma once
// A table of named commands: each entry names its command, the arguments it
// reads (in order), its handler and where the handler runs. The application's
// dispatcher is one such table; the GTK bridge and the headless runner hand
// it every request and answer a name it does not hold with
// command_not_found(name).

#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "framework/app_handle.hpp"
#include "framework/command_args.hpp"
#include "framework/invoke.hpp"
#include "framework/request_text.hpp"
#include "framework/serial_queues.hpp"

namespace mf::fw {

enum class RunsOn {
    main_thread,      // inside the dispatch, on the thread that delivers requests
    blocking_worker,  // on the blocking pool; the answer is delivered on the main thread
    in_order,         // as blocking_worker, but one at a time: each in_order request
                      // of the table runs after those that came before it
    own_task,         // the handler takes the request and answers it when its work is done
};

template <class Context>
struct Command {
    std::string_view name;
    RunsOn runs_on;
    // main_thread, blocking_worker, in_order: reads the arguments (the first that cannot
    // be read is the answer) and runs the handler with them.
    std::function<Answer(const Context&, const ArgSource&)> run;
    // own_task: reads what it needs now (fw::parse_payload first, to read the
    // arguments as a tree) and answers the request once, now or later on the
    // main thread.
    std::function<void(const Context&, InvokeRequest&)> start;
};

// An entry from its arguments and a handler taking the context and the
// arguments' values in the same order.
template <class Context, class Handler, class... T>
Command<Context> command(std::string_view name, RunsOn runs_on, Handler handler, Arg<T>... args) {
    return {name, runs_on,
            [handler, args...](const Context& ctx, const ArgSource& src) -> Answer {
                auto read = read_args(src, args...);
                if (!read) return std::unexpected(std::move(read.error()));
                return std::apply([&](auto&... value) { return handler(ctx, std::move(value)...); }, *read);
            },
            nullptr};
}

// An entry whose handler answers the request itself (work queued elsewhere).
template <class Context>
Command<Context> task_command(std::string_view name, std::function<void(const Context&, InvokeRequest&)> start) {
    return {name, RunsOn::own_task, nullptr, std::move(start)};
}

// What a request for a name no handler takes is answered.
std::string command_not_found(std::string_view name);

// Hands `request` to `handler`; when it does not take the request (or there
// is none), answers it with command_not_found.
void invoke_or_not_found(const InvokeHandler& handler, InvokeRequest& request);

// A handler that threw has hit a fault ordinary use cannot cause (memory
// exhausted and the like): says so on the standard error stream and aborts,
// never turning it into an answer.
[[noreturn]] void command_threw(std::string_view name, std::exception_ptr error);

// The exact, byte-for-byte match of `name` in `table`; nullptr when none.
template <class Context>
const Command<Context>* find_command(std::span<const Command<Context>> table, std::string_view name) {
    for (const auto& entry : table)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Runs `fn` for command `name`; a throw ends the process (command_threw).
template <class Fn>
auto guarded(std::string_view name, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (...) {
        command_threw(name, std::current_exception());
    }
}

// Runs one entry's handler on the calling thread.
template <class Context>
Answer run_command(const Command<Context>& entry, const Context& ctx, const InvokeRequest& request) {
    return guarded(entry.name, [&] {
        return entry.run(ctx, ArgSource{entry.name, request.payload, request.bytes_payload});
    });
}

// Posts a worker's answer to the main thread, where requests are answered.
inline void answer_on_main(AppHandle& app, Resolver resolve, Answer answer) {
    app.post_to_main(
        [resolve = std::move(resolve), answer = std::move(answer)]() mutable { resolve(std::move(answer)); });
}

// Reads the arguments and runs the handler off the main thread (the request
// goes with the job, so its payload is parsed and freed there too), then
// answers on the main thread.
template <class Context>
std::function<void()> worker_job(AppHandle& app, const Command<Context>& entry, const Context& ctx,
                                 InvokeRequest&& request) {
    return [&app, &entry, ctx, request = std::move(request)]() mutable {
        parse_payload(request);
        answer_on_main(app, std::move(request.resolve), run_command(entry, ctx, request));
    };
}

// Answers `request` when `table` holds its command and returns true (a
// worker's answer comes later, on the main thread); otherwise returns false
// and leaves the request untouched and unanswered. Runs on the main thread;
// `table`, `app`, `in_order` (the queue of the in_order commands) and what
// `ctx` refers to must outlive every worker's answer.
template <class Context>
bool dispatch(std::span<const Command<Context>> table, AppHandle& app, SerialQueues& in_order, const Context& ctx,
              InvokeRequest& request) {
    const Command<Context>* entry = find_command(table, request.command);
    if (entry == nullptr) return false;
    switch (entry->runs_on) {
        case RunsOn::main_thread:
            parse_payload(request);
            request.resolve(run_command(*entry, ctx, request));
            return true;
        case RunsOn::own_task: guarded(entry->name, [&] { entry->start(ctx, request); }); return true;
        case RunsOn::blocking_worker: app.spawn_blocking(worker_job(app, *entry, ctx, std::move(request))); return true;
        case RunsOn::in_order:
            in_order.submit(app, "in_order", worker_job(app, *entry, ctx, std::move(request)));
            return true;
    }
    std::unreachable();
}

}  // namespace mf::fw
