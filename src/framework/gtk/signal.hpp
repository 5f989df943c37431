#pragma once
// Typed signal connection. Each signal the layer listens to is declared once
// below with the arguments GLib calls its handlers with; connect() takes only
// a handler of exactly that shape, so no cast can hide a mismatch, and runs it
// guarded: an exception never crosses into GLib.

#include <string>
#include <type_traits>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/gtk/guarded.hpp"
#include "framework/gtk/user_data.hpp"

namespace mf::fw::gtk {

template <typename Instance, typename Signature>
struct Signal;

// A signal of `Instance` whose handlers return R and take the instance, then
// Args..., then their user data.
template <typename Instance, typename R, typename... Args>
struct Signal<Instance, R(Args...)> {
    const char* name;
};

// Connects Handler(instance, args..., data), e.g.
//   connect<on_delete>(widget, kDeleteEvent, app);
// `data` is the handler's own; disconnecting by data finds it. `detail`
// narrows a detailed signal.
template <auto Handler, typename Instance, typename R, typename... Args, typename Data>
    requires std::is_convertible_v<decltype(Handler), R (*)(Instance*, Args..., Data*)>
gulong connect(Instance* instance, Signal<Instance, R(Args...)> signal, Data* data, const char* detail = nullptr) {
    struct Call {
        static R run(Instance* self, Args... args, gpointer data) {
            constexpr R (*handler)(Instance*, Args..., Data*) = Handler;
            return guarded("in a signal handler",
                           [&]() -> R { return handler(self, args..., static_cast<Data*>(data)); });
        }
    };
    const std::string name = detail ? std::string(signal.name) + "::" + detail : std::string(signal.name);
    return g_signal_connect(instance, name.c_str(), reinterpret_cast<GCallback>(&Call::run), data);
}

// Connects a callable (a lambda with what it captures) called as
// handler(instance, args...); it lives as long as the connection.
template <typename Instance, typename R, typename... Args, typename F>
    requires std::is_invocable_r_v<R, F&, Instance*, Args...>
gulong connect(Instance* instance, Signal<Instance, R(Args...)> signal, F handler) {
    struct Call {
        static R run(Instance* self, Args... args, gpointer data) {
            return guarded("in a signal handler", [&]() -> R { return UserData<F>::of(data)(self, args...); });
        }
        static void release(gpointer data, GClosure*) { UserData<F>::destroy(data); }
    };
    return g_signal_connect_data(instance, signal.name, reinterpret_cast<GCallback>(&Call::run),
                                 UserData<F>::make(std::move(handler)), &Call::release, GConnectFlags(0));
}

// --- the signals this layer listens to ---

inline constexpr Signal<GtkWidget, gboolean(GdkEvent*)> kDeleteEvent{"delete-event"};
inline constexpr Signal<GtkWidget, void()> kDestroy{"destroy"};
inline constexpr Signal<GtkWidget, gboolean(GdkEventConfigure*)> kConfigureEvent{"configure-event"};
inline constexpr Signal<GtkWidget, gboolean(GdkEventFocus*)> kFocusInEvent{"focus-in-event"};
inline constexpr Signal<GtkWidget, gboolean(GdkEventFocus*)> kFocusOutEvent{"focus-out-event"};
inline constexpr Signal<GtkWidget, gboolean(GdkEventKey*)> kKeyPressEvent{"key-press-event"};
inline constexpr Signal<GtkDialog, void(gint)> kDialogResponse{"response"};
inline constexpr Signal<GtkNativeDialog, void(gint)> kNativeDialogResponse{"response"};
inline constexpr Signal<GApplication, void()> kActivate{"activate"};

inline constexpr Signal<WebKitWebView, gboolean(WebKitPolicyDecision*, WebKitPolicyDecisionType)> kDecidePolicy{
    "decide-policy"};
inline constexpr Signal<WebKitWebView, GtkWidget*(WebKitNavigationAction*)> kCreate{"create"};
inline constexpr Signal<WebKitWebView, void()> kClose{"close"};
inline constexpr Signal<WebKitWebView, void(WebKitWebProcessTerminationReason)> kWebProcessTerminated{
    "web-process-terminated"};
inline constexpr Signal<WebKitWebView, gboolean(WebKitScriptDialog*)> kScriptDialog{"script-dialog"};
inline constexpr Signal<WebKitUserContentManager, gboolean(JSCValue*, WebKitScriptMessageReply*)>
    kScriptMessageWithReply{"script-message-with-reply-received"};
inline constexpr Signal<WebKitWebContext, void(WebKitAutomationSession*)> kAutomationStarted{"automation-started"};
inline constexpr Signal<WebKitAutomationSession, WebKitWebView*()> kCreateWebView{"create-web-view"};

}  // namespace mf::fw::gtk
