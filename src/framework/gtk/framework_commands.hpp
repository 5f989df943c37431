#pragma once
// Page calls of framework and plugin commands ("plugin:<family>|<command>",
// e.g. "plugin:window|set_fullscreen", "plugin:dialog|open"): a registry from
// the full command name to its handler, the permission check that runs before
// any of them, and the hooks the plugins need from the windows.
//
// Routing of one page call (bridge.cpp):
//   - a name starting with "plugin:" -> the permission check, then the handler
//     registered under that exact name, else "Command <name> not found";
//   - any other name -> the application's invoke handler (the ten commands,
//     never checked), else "Command <name> not found".
//
// Everything here runs on the main thread.

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "framework/app_handle.hpp"
#include "framework/invoke.hpp"

namespace mf::fw::gtk {

// One page call of a framework or plugin command.
struct FrameworkCall {
    std::string command;          // full name, e.g. "plugin:window|set_fullscreen"
    std::string label;            // the calling window's label
    GtkWindow* window = nullptr;  // the calling window (alive during the call)
    WebKitWebView* web_view = nullptr;
    bool own_origin = false;  // the page is on the app's own origin
    nlohmann::json args = nlohmann::json::object();
    AppHandle* app = nullptr;  // the GTK application handle
    Resolver resolve;          // answer exactly once (may be kept for later)
};

using FrameworkHandler = std::function<void(FrameworkCall&)>;

// Decides whether a page in window `label` may call `command`. An error is the
// text the page receives (the not-allowed error naming the command).
using PermissionCheck =
    std::function<std::expected<void, std::string>(std::string_view command, std::string_view label, bool own_origin)>;

// Opens an address outside the web view (a target=_blank link). Returns an
// error when the address is refused.
using LinkOpener = std::function<std::expected<void, std::string>(std::string_view url)>;

// Called for every web view right after it is built (e.g. to take over the
// page's alert/confirm boxes), before its page loads.
using WebViewHook = std::function<void(std::string_view label, GtkWindow*, WebKitWebView*)>;

class FrameworkCommands {
public:
    // Registers (or replaces) the handler of one full command name.
    void add(std::string name, FrameworkHandler handler) { handlers_[std::move(name)] = std::move(handler); }
    const FrameworkHandler* find(std::string_view name) const {
        auto it = handlers_.find(name);
        return it == handlers_.end() ? nullptr : &it->second;
    }

    // Without a check installed every framework call is refused.
    void set_permission_check(PermissionCheck check) { check_ = std::move(check); }
    std::expected<void, std::string> check(std::string_view command, std::string_view label, bool own_origin) const {
        if (!check_) return std::unexpected(std::string(command) + " not allowed");
        return check_(command, label, own_origin);
    }

    // Without an opener installed, only http, https, mailto and tel links go to
    // the desktop's default handler.
    void set_link_opener(LinkOpener opener) { opener_ = std::move(opener); }
    const LinkOpener& link_opener() const { return opener_; }

    void add_web_view_hook(WebViewHook hook) { hooks_.push_back(std::move(hook)); }
    const std::vector<WebViewHook>& web_view_hooks() const { return hooks_; }

private:
    std::map<std::string, FrameworkHandler, std::less<>> handlers_;
    PermissionCheck check_;
    LinkOpener opener_;
    std::vector<WebViewHook> hooks_;
};

// Registration points, called once at start-up in this order:
//   register_opener_plugin, register_dialog_plugin (the application's plugins),
//   then register_core_plugins (the framework's own: window, app, the
//   permission table). The event family ("plugin:event|listen", "unlisten",
//   "emit", "emit_to") is registered by the bridge itself.
// They are defined by the plugin sources in framework/gtk/ and declared in
// framework/gtk/plugins.hpp; start-up calls them once that header exists.
void register_opener_plugin(FrameworkCommands& commands);
void register_dialog_plugin(FrameworkCommands& commands);
void register_core_plugins(FrameworkCommands& commands);

}  // namespace mf::fw::gtk
