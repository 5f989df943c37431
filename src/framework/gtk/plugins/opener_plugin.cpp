// The opener: web, mail and telephone addresses go to the desktop's default
// handler (after the scope check); a file can be shown in its folder.

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "base/os_error.hpp"
#include "framework/gtk/glib_ptr.hpp"
#include "framework/gtk/plugins.hpp"
#include "framework/gtk/plugins/plugin_args.hpp"
#include "framework/gtk/user_data.hpp"
#include "framework/permissions.hpp"

namespace mf::fw::gtk {

namespace {

// Hands the address to GIO's default handler; on failure the answer is GIO's message, or "cannot
// open <uri>" when no error was set.
std::expected<void, std::string> launch_uri(const std::string& uri) {
    GErrorPtr error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, out(error)))
        return std::unexpected(std::string(error ? error->message : "cannot open " + uri));
    return {};
}

std::expected<void, std::string> open_url(std::string_view url) {
    // The scope check comes first: a refused address is answered with the check's error and
    // nothing is launched.
    if (auto allowed = check_opener_url(url); !allowed) return allowed;
    return launch_uri(std::string(url));
}

// The folder holding `path` (the path as given, without its last component).
std::string parent_folder(const std::string& path) {
    GCharPtr dir(g_path_get_dirname(path.c_str()));
    return dir.get();
}

// Carries the paths and the caller's resolver across the two asynchronous steps; each callback
// owns it through a unique_ptr, so it is freed once the last one returns.
struct Reveal {
    std::vector<std::string> paths;
    Resolver resolve;
};

// No file manager answered: open the folder of the first item instead.
void reveal_by_folder(Reveal& reveal) {
    // The fallback opens only the first path's folder, even when several paths were asked for.
    GCharPtr uri(g_filename_to_uri(parent_folder(reveal.paths.front()).c_str(), nullptr, nullptr));
    if (!uri) {
        reveal.resolve(std::unexpected("cannot name the folder of " + reveal.paths.front()));
        return;
    }
    auto launched = launch_uri(uri.get());
    // Success is answered with the JSON "null", like the other commands.
    reveal.resolve(launched ? Answer("null") : Answer(std::unexpected(launched.error())));
}

void on_show_items(GObject* source, GAsyncResult* result, std::unique_ptr<Reveal> reveal) {
    GErrorPtr error;
    // Any reply counts as success; a call error (no file manager on the bus, or the 5000 ms
    // timeout) is not reported but leads to the folder fallback.
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
    if (reply) {
        reveal->resolve("null");
        return;
    }
    reveal_by_folder(*reveal);
}

void on_session_bus(GObject*, GAsyncResult* result, std::unique_ptr<Reveal> reveal) {
    GErrorPtr error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, out(error)));
    // Without a session bus the folder fallback is still tried.
    if (!bus) {
        reveal_by_folder(*reveal);
        return;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& p : reveal->paths) {
        GCharPtr uri(g_filename_to_uri(p.c_str(), nullptr, nullptr));
        // A path that cannot become a file URI is left out of the list instead of failing the
        // call.
        if (uri) g_variant_builder_add(&uris, "s", uri.get());
    }
    // ShowItems takes the URI list and an empty startup id; release() hands the Reveal to
    // async_callback, which takes it back when the call ends.
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, async_callback<on_show_items, Reveal>,
                           reveal.release());
}

void reveal_item_in_dir(FrameworkCall& call) {
    std::vector<std::string> paths;
    // When "paths" is present it wins, even if "path" is also given; a wrong "paths" is refused
    // rather than falling back to "path".
    if (call.args.is_object() && call.args.contains("paths")) {
        const auto& list = call.args["paths"];
        if (!list.is_array() || list.empty()) {
            call.resolve(std::unexpected(
                arg_error(plugins::short_name(call.command), "paths", "expected a non-empty list of paths")));
            return;
        }
        for (const auto& p : list) {
            if (!p.is_string()) {
                call.resolve(std::unexpected(
                    arg_error(plugins::short_name(call.command), "paths", "expected a list of strings")));
                return;
            }
            paths.push_back(p.get<std::string>());
        }
    } else {
        auto path = arg_string(plugins::arg_source(call), "path");
        if (!path) {
            call.resolve(std::unexpected(path.error()));
            return;
        }
        paths.push_back(std::move(*path));
    }
    // Every path is checked before any bus work, and the first bad one answers the call, so
    // nothing is shown for a partly valid list.
    for (const std::string& p : paths) {
        // A file manager cannot be told about a path relative to our working folder.
        if (!g_path_is_absolute(p.c_str())) {
            call.resolve(std::unexpected("not an absolute path: " + p));
            return;
        }
        struct stat st {};
        // stat makes a missing or unreachable path fail here, with the errno text, instead of
        // later in the file manager.
        if (::stat(p.c_str(), &st) != 0) {
            call.resolve(std::unexpected(os_error_text(errno)));
            return;
        }
    }
    // The call returns at once; the resolver is answered later from on_show_items or the folder
    // fallback.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, async_callback<on_session_bus, Reveal>,
              UserData<Reveal>::make(std::move(paths), call.resolve));
}

}  // namespace

void register_opener_plugin(FrameworkCommands& commands) {
    commands.add("plugin:opener|open_url", [](FrameworkCall& call) {
        auto url = arg_string(plugins::arg_source(call), "url");
        if (!url) {
            call.resolve(std::unexpected(url.error()));
            return;
        }
        auto opened = open_url(*url);
        call.resolve(opened ? Answer("null") : Answer(std::unexpected(opened.error())));
    });
    commands.add("plugin:opener|reveal_item_in_dir", reveal_item_in_dir);
    // Links that ask for a new window leave the web view through the same scope.
    commands.set_link_opener([](std::string_view url) { return open_url(url); });
}

}  // namespace mf::fw::gtk
