// The bridge between the pages and the native side.
//
// Page -> native: the script message handler "morrowfell" (with reply) takes
// the JSON text {"cmd": <name>, "args": <object>} (text, so that its depth is
// bounded before anything is built from it); the Promise it returns resolves
// with the answer's JSON text (the page parses it) or is rejected with its
// error text. Every
// request is answered exactly once, on the main thread.
// Native -> page: window.__MORROWFELL__.dispatchEvent(<name>, <payload>) is
// evaluated in the target windows. The page learns its window label from
// window.__MORROWFELL__ = { label, languages } set before its own scripts
// run, with the user's preferred languages as GLib lists them.

#include "framework/gtk/bridge.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include <gio/gio.h>

#include "base/json_write.hpp"
#include "framework/command_table.hpp"
#include "framework/gtk/gtk_app.hpp"
#include "framework/gtk/plugins/plugin_args.hpp"
#include "framework/gtk/signal.hpp"
#include "framework/request_text.hpp"

namespace mf::fw::gtk {
namespace {

constexpr const char* kHandlerName = "morrowfell";

// A reply the page waits for. Answered once; if every holder lets go without
// answering, the page still gets an error instead of waiting forever.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* js, std::thread::id main)
        : reply_(webkit_script_message_reply_ref(reply)), js_(add_ref(js)), main_(main) {}
    ~PendingReply() {
        if (reply_) answer(std::unexpected(std::string("the request was dropped without an answer")));
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void answer(Answer a) {
        if (!reply_) return;
        // Our references travel to the main thread and are let go there.
        run_on_main(main_, [reply = reply_.release(), js = js_.release(), a = std::move(a)] {
            ReplyPtr owned_reply(reply);
            GObjectPtr<JSCContext> owned_js(js);
            if (a) {
                // The answer travels as its JSON text and the page parses it:
                // building the value here through the engine's C API costs
                // several times the page's own JSON.parse on large answers
                // (a folder of thousands of photos), on the main thread.
                GObjectPtr<JSCValue> value(jsc_value_new_string(js, a->empty() ? "null" : a->c_str()));
                webkit_script_message_reply_return_value(reply, value.get());
            } else {
                webkit_script_message_reply_return_error_message(reply, a.error().c_str());
            }
        });
    }

private:
    using ReplyPtr = Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
    ReplyPtr reply_;
    GObjectPtr<JSCContext> js_;
    std::thread::id main_;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    GtkApp::Window* window) {
    auto* app = static_cast<GtkApp*>(g_object_get_data(G_OBJECT(window->view), "mf-app"));
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value), std::this_thread::get_id());
    Resolver resolve([pending](Answer a) { pending->answer(a); });
    if (!jsc_value_is_string(value)) {
        resolve(std::unexpected(std::string("invalid request: expected JSON text")));
        return TRUE;
    }
    GCharPtr text(jsc_value_to_string(value));
    // Bounded before anything parses it: the parser, the event relay and
    // every copy of the value recurse once per level, and a page can send
    // any depth. Checked whole here in one pass, parsed later by whoever
    // reads the arguments.
    auto request = check_request_text(text.get());
    if (!request) {
        resolve(std::unexpected(std::move(request.error())));
        return TRUE;
    }
    app->route(*window, std::move(*request), resolve);
    return TRUE;
}

bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
                  c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Reads the event name of an event command; an error text when unusable.
std::expected<std::string, std::string> event_arg(const FrameworkCall& call) {
    const ArgSource src = plugins::arg_source(call);
    auto name = arg_string(src, "event");
    if (name && !valid_event_name(*name))
        return std::unexpected(arg_error(
            src.command, "event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    return name;
}

std::string payload_of(const FrameworkCall& call) {
    if (!call.args.is_object() || !call.args.contains("payload")) return "null";
    return call.args["payload"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void attach_bridge(GtkApp& app, GtkApp::Window& window, WebKitUserContentManager* ucm) {
    g_object_set_data(G_OBJECT(window.view), "mf-app", &app);
    // Besides its label the page gets the user's languages in order: WebKit
    // tells it only the character-type locale ("C" in many sessions) and
    // ignores LANGUAGE, and the page picks its language from this list first.
    std::string script = "window.__MORROWFELL__ = { label: " + json_string(window.label) + ", languages: [";
    const gchar* const* languages = g_get_language_names();
    for (std::size_t i = 0; languages[i] != nullptr; ++i) {
        if (i > 0) script += ",";
        append_json_string(script, languages[i]);
    }
    script += "] };";
    Owned<WebKitUserScript, webkit_user_script_unref> user_script(
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(ucm, user_script.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kHandlerName, nullptr);
    connect<on_message>(ucm, kScriptMessageWithReply, &window, kHandlerName);
}

void open_external(GtkApp& app, std::string_view uri) {
    if (const auto& opener = app.commands().link_opener()) {
        (void)opener(uri);  // refused addresses simply stay unopened
        return;
    }
    std::string text(uri);
    GCharPtr scheme(g_uri_parse_scheme(text.c_str()));
    std::string s = scheme ? scheme.get() : "";
    for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
    if (s != "http" && s != "https" && s != "mailto" && s != "tel") return;
    g_app_info_launch_default_for_uri(text.c_str(), nullptr, nullptr);
}

void GtkApp::emit_to_window(Window& window, std::string_view event, std::string_view payload_json) {
    std::string script = "(function(m){if(m&&typeof m.dispatchEvent==='function')m.dispatchEvent(";
    append_json_string(script, event);
    script += ",";
    script += payload_json.empty() ? std::string_view("null") : payload_json;
    script += ");})(window.__MORROWFELL__);";
    webkit_web_view_evaluate_javascript(window.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void GtkApp::emit_to_all(std::string_view event, std::string_view payload_json) {
    // A copy of the list: a page reacting to an event cannot change it, but stay safe.
    for (Window* w : windows()) emit_to_window(*w, event, payload_json);
}

void GtkApp::route(Window& from, RequestText request, Resolver resolve) {
    std::string command = std::move(request.command);
    const std::string_view args = request.args;
    if (command.starts_with("plugin:")) {
        const char* uri = webkit_web_view_get_uri(from.view);
        const bool own_origin = uri && std::string_view(uri).starts_with(kAppOrigin);
        if (auto allowed = options_.commands.check(command, from.label, own_origin); !allowed) {
            resolve(std::unexpected(allowed.error()));
            return;
        }
        const FrameworkHandler* handler = options_.commands.find(command);
        if (!handler) {
            resolve(std::unexpected(command_not_found(command)));
            return;
        }
        FrameworkCall call{std::move(command),    from.label, from.window, from.view, own_origin,
                           parse_args_text(args), this,       resolve};
        try {
            (*handler)(call);
        } catch (const nlohmann::json::exception& e) {
            // A handler that read a malformed argument: the page gets the reason.
            call.resolve(std::unexpected(std::string(e.what())));
        }
        return;
    }
    InvokeRequest invoke{std::move(command), nlohmann::json::object(),       false, from.label, std::move(resolve),
                         std::string(args),  std::move(request.args_members)};
    invoke_or_not_found(options_.invoke, invoke);
}

void GtkApp::register_event_commands() {
    auto& cmds = options_.commands;
    // The page keeps its listeners itself; the native side only checks the
    // call (permission, event name).
    cmds.add("plugin:event|listen", [](FrameworkCall& call) {
        auto name = event_arg(call);
        if (!name) return call.resolve(std::unexpected(name.error()));
        call.resolve(std::string("null"));
    });
    cmds.add("plugin:event|unlisten", [](FrameworkCall& call) {
        auto name = event_arg(call);
        if (!name) return call.resolve(std::unexpected(name.error()));
        call.resolve(std::string("null"));
    });
    cmds.add("plugin:event|emit", [this](FrameworkCall& call) {
        auto name = event_arg(call);
        if (!name) return call.resolve(std::unexpected(name.error()));
        emit_to_all(*name, payload_of(call));
        call.resolve(std::string("null"));
    });
    cmds.add("plugin:event|emit_to", [this](FrameworkCall& call) {
        auto name = event_arg(call);
        if (!name) return call.resolve(std::unexpected(name.error()));
        const nlohmann::json target = call.args.value("target", nlohmann::json());
        std::string payload = payload_of(call);
        if (target.is_string()) {
            if (auto* w = find(target.get<std::string>())) emit_to_window(*w, *name, payload);
        } else if (target.is_object() && target.contains("label") && target["label"].is_string()) {
            if (auto* w = find(target["label"].get<std::string>())) emit_to_window(*w, *name, payload);
        } else if (target.is_object() && target.value("kind", "") == "Any") {
            emit_to_all(*name, payload);
        } else {
            return call.resolve(std::unexpected(arg_error("emit_to", "target", "expected a window label")));
        }
        call.resolve(std::string("null"));
    });
}

}  // namespace mf::fw::gtk
