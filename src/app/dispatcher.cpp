#include "app/dispatcher.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "app/command_args.hpp"
#include "app/commands.hpp"

namespace mf {

namespace {

// A body that throws has hit a fault ordinary use cannot cause (memory
// exhausted and the like): say so and stop, never turn it into an answer.
template <class Fn>
fw::Answer guarded(std::string_view command, Fn&& fn) {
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

fw::Answer run_open_folder(fw::AppHandle& app, AppState& state, const ArgSource& src) {
    MF_ARG(folder, arg_string(src, "folder"));
    MF_ARG(watch, arg_bool(src, "watch"));
    return open_folder(app, state, folder, watch);
}

fw::Answer run_save_session(const ArgSource& src) {
    MF_ARG(folder, arg_string(src, "folder"));
    MF_ARG(session, arg_session(src, "session"));
    return save_session(folder, session);
}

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

#undef MF_ARG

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
        app.post_to_main([resolve = std::move(request.resolve), answer = std::move(answer)]() mutable {
            resolve(std::move(answer));
        });
    });
}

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
    if (command == Command::thumbnail) {
        start_thumbnail(app, std::move(request));
        return true;
    }

    const std::string_view name = request.command;
    const ArgSource src{name, request.payload, request.bytes_payload};
    fw::Answer answer = guarded(name, [&]() -> fw::Answer {
        switch (command) {
            case Command::open_folder: return run_open_folder(app, state, src);
            case Command::stop_watching: return stop_watching(state);
            case Command::save_session: return run_save_session(src);
            case Command::list_monitors: return list_monitors(app);
            case Command::open_tv: return run_open_tv(app, src);
            case Command::close_tv: return close_tv(app);
            case Command::scan_raw: return run_scan_raw(src);
            case Command::export_lightroom: return run_export_lightroom(src);
            case Command::save_csv: return run_save_csv(src);
            case Command::thumbnail:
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
