#include "app/dispatcher.hpp"

#include <array>
#include <optional>
#include <span>

#include "app/app_state.hpp"
#include "app/command_args.hpp"
#include "app/commands.hpp"
#include "app/kept_session_text.hpp"
#include "app/session_arg_text.hpp"
#include "app/session_queue.hpp"
#include "framework/command_table.hpp"
#include "framework/request_text.hpp"

namespace mf {

namespace {

// What every command may act on; both outlive the table's answers.
struct CommandContext {
    fw::AppHandle& app;
    AppState& state;
};

using fw::answer_on_main;
using fw::Arg;
using fw::RunsOn;
using Ctx = const CommandContext&;

// The checks, the listing and the watcher swap happen now, on the main
// thread; the session file is read on the folder's queue, behind the saves
// that came first, and the answer follows from there.
void start_open_folder(Ctx c, fw::InvokeRequest& request) {
    fw::parse_payload(request);
    auto args = fw::read_args(ArgSource{"open_folder", request.payload, request.bytes_payload},
                              Arg{"folder", fw::arg_string}, Arg{"watch", fw::arg_bool});
    if (!args) return request.resolve(std::unexpected(std::move(args.error())));
    auto listed = list_folder(c.app, c.state, std::get<0>(*args), std::get<1>(*args));
    if (!listed) return request.resolve(std::unexpected(std::move(listed.error())));
    const std::string folder = listed->folder;
    queue_session_work(c.app, c.state, folder,
                       [&app = c.app, listed = std::move(*listed), resolve = std::move(request.resolve)]() mutable {
                           fw::Answer answer = fw::guarded("open_folder", [&]() -> fw::Answer {
                               return open_result_json(listed, folder_session(listed));
                           });
                           answer_on_main(app, std::move(resolve), std::move(answer));
                       });
}

// Only `folder` is read now, to pick the queue; the session is read from
// the request's text (or tree) on the queue and written there. The request
// goes with the job, so a long session's arguments are freed off the main
// thread too.
void start_save_session(Ctx c, fw::InvokeRequest& request) {
    std::optional<std::string> folder_text;
    if (!request.payload_text.empty()) {
        folder_text = folder_from_args_text(request.payload_text, request.payload_members);
        if (!folder_text) fw::parse_payload(request);  // the tree readers say what is wrong
    }
    auto folder = folder_text
                      ? ArgResult<std::string>(std::move(*folder_text))
                      : fw::arg_string(ArgSource{"save_session", request.payload, request.bytes_payload}, "folder");
    if (!folder) return request.resolve(std::unexpected(std::move(folder.error())));
    queue_session_work(c.app, c.state, *folder, [&app = c.app, folder = *folder, request = std::move(request)]() mutable {
        fw::Answer answer = fw::guarded("save_session", [&]() -> fw::Answer {
            if (!request.payload_text.empty()) {
                if (KeptSessionTextBuffer buffer; session_file_text_from_args_text(request.payload_text, *buffer))
                    return save_session_text(folder, buffer->text);
                if (auto session = session_from_args_text(request.payload_text)) return save_session(folder, *session);
                fw::parse_payload(request);
            }
            auto session = arg_session(ArgSource{"save_session", request.payload, request.bytes_payload}, "session");
            if (!session) return std::unexpected(std::move(session.error()));
            return save_session(folder, *session);
        });
        answer_on_main(app, std::move(request.resolve), std::move(answer));
    });
}

// The ten commands: name, where they run, handler, arguments in reading order.
// open_folder and save_session read their arguments themselves: their
// session-file work runs on the folder's queue (app/session_queue.hpp).
std::span<const fw::Command<CommandContext>> command_table() {
    static const std::array<fw::Command<CommandContext>, 10> table{
        fw::task_command<CommandContext>("open_folder", start_open_folder),
        fw::command<CommandContext>("stop_watching", RunsOn::main_thread, [](Ctx c) { return stop_watching(c.state); }),
        fw::task_command<CommandContext>("save_session", start_save_session),
        fw::command<CommandContext>(
            "thumbnail", RunsOn::blocking_worker, [](Ctx c, const std::string& path) { return thumbnail(c.app, path); },
            Arg{"path", fw::arg_string}),
        fw::command<CommandContext>("list_monitors", RunsOn::main_thread, [](Ctx c) { return list_monitors(c.app); }),
        fw::command<CommandContext>(
            "open_tv", RunsOn::main_thread,
            [](Ctx c, std::optional<std::uint64_t> monitor) { return open_tv(c.app, monitor); },
            Arg{"monitor", arg_monitor}),
        fw::command<CommandContext>("close_tv", RunsOn::main_thread, [](Ctx c) { return close_tv(c.app); }),
        fw::command<CommandContext>(
            "scan_raw", RunsOn::in_order,
            [](Ctx, const std::string& raw_folder, const std::vector<std::string>& names) {
                return scan_raw(raw_folder, names);
            },
            Arg{"rawFolder", fw::arg_string}, Arg{"names", fw::arg_strings}),
        fw::command<CommandContext>(
            "export_lightroom", RunsOn::in_order,
            [](Ctx, const std::string& raw_folder, const std::vector<Item>& items, bool include_non,
               const Labels& labels) { return export_lightroom(raw_folder, items, include_non, labels); },
            Arg{"rawFolder", fw::arg_string}, Arg{"items", arg_items}, Arg{"includeNon", fw::arg_bool},
            Arg{"labels", arg_labels}),
        fw::command<CommandContext>(
            "save_csv", RunsOn::in_order,
            [](Ctx, const std::string& dest, const std::vector<Item>& items, const CsvText& text) {
                return save_csv(dest, items, text);
            },
            Arg{"dest", fw::arg_string}, Arg{"items", arg_items}, Arg{"text", arg_csv_text}),
    };
    return table;
}

}  // namespace

bool dispatch_command(fw::AppHandle& app, AppState& state, fw::InvokeRequest& request) {
    return fw::dispatch(command_table(), app, state.exports, CommandContext{app, state}, request);
}

fw::InvokeHandler dispatch_command(fw::AppHandle& app, AppState& state) {
    return [&app, &state](fw::InvokeRequest& request) { return dispatch_command(app, state, request); };
}

}  // namespace mf
