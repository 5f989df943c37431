#include "app/dispatcher.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "app/command_args.hpp"
#include "app/commands.hpp"
#include "app/session_queue.hpp"

namespace mf {

namespace {

// A body that throws has hit a fault ordinary use cannot cause (memory
// exhausted and the like): say so and stop, never turn it into an answer.
template <class Fn>
auto guarded(std::string_view command, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morrowfell: command %.*s failed: %s\n",
                     static_cast<int>(command.size()), command.data(), e.what());
    } catch (...) {
        std::fprintf(stderr, "morrowfell: command %.*s failed\n",
                     static_cast<int>(command.size()), command.data());
    }
    std::abort();
}

// Unwraps an argument or leaves the enclosing command body with its error.
#define MF_ARG(var, expr)                                       \
    auto var##_arg = (expr);                                    \
    if (!var##_arg) return std::unexpected(var##_arg.error()); \
    auto var = std::move(*var##_arg)

fw::Answer run_open_tv(fw::AppHandle& app, const ArgSource& src) {
    MF_ARG(monitor, arg_monitor(src, "monitor"));
    return open_tv(app, monitor);
}

fw::Answer run_scan_raw(const ArgSource& src) {
    MF_ARG(raw_folder, arg_string(src, "rawFolder"));
    MF_ARG(names, arg_strings(src, "names"));
    return scan_raw(raw_folder, names);
}

fw::Answer run_export_lightroom(const ArgSource& src) {
    MF_ARG(raw_folder, arg_string(src, "rawFolder"));
    MF_ARG(items, arg_items(src, "items"));
    MF_ARG(include_non, arg_bool(src, "includeNon"));
    MF_ARG(labels, arg_labels(src, "labels"));
    return export_lightroom(raw_folder, items, include_non, labels);
}

fw::Answer run_save_csv(const ArgSource& src) {
    MF_ARG(dest, arg_string(src, "dest"));
    MF_ARG(items, arg_items(src, "items"));
    MF_ARG(text, arg_csv_text(src, "text"));
    return save_csv(dest, items, text);
}

// Posts a worker's answer to the main thread, where requests are answered.
void answer_on_main(fw::AppHandle& app, fw::Resolver resolve, fw::Answer answer) {
    app.post_to_main([resolve = std::move(resolve), answer = std::move(answer)]() mutable {
        resolve(std::move(answer));
    });
}

// The thumbnail task: owns the request, runs on a blocking worker, answers on
// the main thread.
void start_thumbnail(fw::AppHandle& app, fw::InvokeRequest request) {
    app.spawn_blocking([&app, request = std::move(request)]() mutable {
        fw::Answer answer = guarded("thumbnail", [&]() -> fw::Answer {
            ArgSource src{"thumbnail", request.payload, request.bytes_payload};
            auto path = arg_string(src, "path");
            if (!path) return std::unexpected(path.error());
            return thumbnail(app, *path);
        });
        answer_on_main(app, std::move(request.resolve), std::move(answer));
    });
}

// The checks, the listing and the watcher swap happen now, on the main
// thread; the session file is read on the folder's queue, behind the saves
// that came first, and the answer follows from there.
void start_open_folder(fw::AppHandle& app, AppState& state, fw::InvokeRequest& request) {
    auto listed = guarded("open_folder", [&]() -> std::expected<ListedFolder, std::string> {
        const ArgSource src{"open_folder", request.payload, request.bytes_payload};
        MF_ARG(folder, arg_string(src, "folder"));
        MF_ARG(watch, arg_bool(src, "watch"));
        return list_folder(app, state, folder, watch);
    });
    if (!listed) {
        request.resolve(std::unexpected(std::move(listed.error())));
        return;
    }
    const std::string folder = listed->folder;
    queue_session_work(app, state, folder,
                       [&app, listed = std::move(*listed), resolve = std::move(request.resolve)]() mutable {
                           fw::Answer answer = guarded("open_folder", [&]() -> fw::Answer {
                               return open_result_json(listed, folder_session(listed.folder));
                           });
                           answer_on_main(app, std::move(resolve), std::move(answer));
                       });
}

// Only `folder` is read now, to pick the queue; the session is read (and the
// request's arguments freed) on the queue, then written.
void start_save_session(fw::AppHandle& app, AppState& state, fw::InvokeRequest& request) {
    auto folder = guarded("save_session", [&] {
        return arg_string(ArgSource{"save_session", request.payload, request.bytes_payload}, "folder");
    });
    if (!folder) {
        request.resolve(std::unexpected(std::move(folder.error())));
        return;
    }
    queue_session_work(app, state, *folder, [&app, folder = *folder, request = std::move(request)]() mutable {
        fw::Answer answer = guarded("save_session", [&]() -> fw::Answer {
            const ArgSource src{"save_session", request.payload, request.bytes_payload};
            MF_ARG(session, arg_session(src, "session"));
            return save_session(folder, session);
        });
        request.payload = nullptr;  // a long session's arguments are freed here, not on the main thread
        answer_on_main(app, std::move(request.resolve), std::move(answer));
    });
}

#undef MF_ARG

enum class Command {
    none, open_tv, close_tv, scan_raw, save_csv, thumbnail, open_folder,
    save_session, stop_watching, list_monitors, export_lightroom,
};

// Exact, byte-for-byte match; the length narrows the candidates first.
Command command_by_name(std::string_view name) {
    switch (name.size()) {
        case 7:
            if (name == "open_tv") return Command::open_tv;
            break;
        case 8:
            if (name == "close_tv") return Command::close_tv;
            if (name == "scan_raw") return Command::scan_raw;
            if (name == "save_csv") return Command::save_csv;
            break;
        case 9:
            if (name == "thumbnail") return Command::thumbnail;
            break;
        case 11:
            if (name == "open_folder") return Command::open_folder;
            break;
        case 12:
            if (name == "save_session") return Command::save_session;
            break;
        case 13:
            if (name == "stop_watching") return Command::stop_watching;
            if (name == "list_monitors") return Command::list_monitors;
            break;
        case 16:
            if (name == "export_lightroom") return Command::export_lightroom;
            break;
        default:
            break;
    }
    return Command::none;
}

}  // namespace

bool dispatch_command(fw::AppHandle& app, AppState& state, fw::InvokeRequest& request) {
    const Command command = command_by_name(request.command);
    if (command == Command::none) return false;
    switch (command) {
        case Command::thumbnail: start_thumbnail(app, std::move(request)); return true;
        case Command::open_folder: start_open_folder(app, state, request); return true;
        case Command::save_session: start_save_session(app, state, request); return true;
        default: break;
    }

    const std::string_view name = request.command;
    const ArgSource src{name, request.payload, request.bytes_payload};
    fw::Answer answer = guarded(name, [&]() -> fw::Answer {
        switch (command) {
            case Command::stop_watching: return stop_watching(state);
            case Command::list_monitors: return list_monitors(app);
            case Command::open_tv: return run_open_tv(app, src);
            case Command::close_tv: return close_tv(app);
            case Command::scan_raw: return run_scan_raw(src);
            case Command::export_lightroom: return run_export_lightroom(src);
            case Command::save_csv: return run_save_csv(src);
            case Command::thumbnail:
            case Command::open_folder:
            case Command::save_session:
            case Command::none: break;
        }
        std::fprintf(stderr, "morrowfell: unrouted command\n");
        std::abort();
    });
    request.resolve(std::move(answer));
    return true;
}

fw::InvokeHandler dispatch_command(fw::AppHandle& app, AppState& state) {
    return [&app, &state](fw::InvokeRequest& request) {
        return dispatch_command(app, state, request);
    };
}

std::string command_not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace mf
