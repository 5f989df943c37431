/*
 * Implements the GTK application handle. The constructor builds the one web context (with
 * persistent or session-only storage) that every view shares, then registers the schemes and the
 * event commands. `run` queues the building of the main window and enters `gtk_main`. `build`
 * makes each window: a GtkWindow holding one WebKitWebView, kept in `windows_` and wired to signal
 * handlers that turn GTK events into `notify` and `close_window` calls. `on_destroy` drops the
 * entry and leaves the loop once the last window has gone. Work from other threads reaches the
 * main thread through `queue_on_main`.
 */
#include "framework/gtk/gtk_app.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/fatal.hpp"
#include "framework/cache_dir.hpp"
#include "framework/gtk/bridge.hpp"
#include "framework/gtk/guarded.hpp"
#include "framework/gtk/page_close.hpp"
#include "framework/gtk/page_rendering.hpp"
#include "framework/gtk/signal.hpp"
#include "framework/gtk/user_data.hpp"
#include "framework/gtk/window_focus.hpp"
#include "framework/gtk/window_keys.hpp"
#include "framework/semver.hpp"

namespace mf::fw::gtk {

namespace {

using Queued = std::function<void()>;

// Idle callback: runs the queued function once through `guarded`, then removes its source. GLib
// then calls `UserData<Queued>::destroy`, which frees the stored function.
gboolean run_queued(gpointer data) {
    guarded("on the main thread", UserData<Queued>::of(data));
    return G_SOURCE_REMOVE;
}

// Always queues, even on the main thread, so the caller returns before `fn` runs. Runs at default
// priority on the default main context.
void queue_on_main(Queued fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, UserData<Queued>::make(std::move(fn)), UserData<Queued>::destroy);
}

GdkRGBA to_gdk(std::uint32_t rgba) {
    return GdkRGBA{((rgba >> 24) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
                   (rgba & 0xFF) / 255.0};
}

void set_window_background(GtkWindow* window, std::uint32_t rgba) {
    // The longest rule, "* { background-color: rgba(255,255,255,1.000); }", is about 50
    // characters, so 96 bytes always holds it.
    char css[96];
    std::snprintf(css, sizeof css, "* { background-color: rgba(%u,%u,%u,%.3f); }", (rgba >> 24) & 0xFF,
                  (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, (rgba & 0xFF) / 255.0);
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
    // Application priority places this rule above the theme's own background, so the window shows
    // the page's colour before the view draws.
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

#if MORROWFELL_AUTOMATION
// The driver's new sessions drive the existing `main` view; without a `main` window no view is
// offered.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, GtkApp* app) {
    if (auto* main = app->find("main")) return main->view;
    return nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, GtkApp* app) {
    Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    std::string name(app->config().product_name);
    webkit_application_info_set_name(info.get(), name.c_str());
    // A version that does not parse as major.minor.patch is left unset; the name is always given.
    if (auto v = parse_semver(app->config().version))
        webkit_application_info_set_version(info.get(), static_cast<guint64>(v->major), static_cast<guint64>(v->minor),
                                            static_cast<guint64>(v->patch));
    webkit_automation_session_set_application_info(session, info.get());
    connect<on_automation_create_web_view>(session, kCreateWebView, app);
}
#endif

}  // namespace

// Runs `fn` inline on the main thread, so its effects are visible when this returns there; from
// any other thread it only queues it.
void run_on_main(std::thread::id main_thread, std::function<void()> fn) {
    if (std::this_thread::get_id() == main_thread) {
        fn();
        return;
    }
    queue_on_main(std::move(fn));
}

GtkApp::GtkApp(GtkAppOptions options) : options_(std::move(options)), main_thread_(std::this_thread::get_id()) {
    GObjectPtr<WebKitWebsiteDataManager> data;
    // Persistent storage needs both folders; if either is empty, the whole session's storage is
    // ephemeral.
    if (!options_.data_dir.empty() && !options_.cache_dir.empty()) {
        data.reset(webkit_website_data_manager_new("base-data-directory", options_.data_dir.c_str(),
                                                   "base-cache-directory", options_.cache_dir.c_str(), nullptr));
    } else {
        // No home folder to keep storage in: run with storage for this session only.
        data.reset(webkit_website_data_manager_new_ephemeral());
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    G_GNUC_END_IGNORE_DEPRECATIONS

#if MORROWFELL_AUTOMATION
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    connect<on_automation_started>(context_.get(), kAutomationStarted, this);
#endif

    // Runs after `context_` has been created, so both registrations see the finished context.
    register_schemes();
    register_event_commands();
}

GtkApp::~GtkApp() {
    // Handlers connected with `this` as data are cut off first, so destroying each widget does not
    // re-enter `on_destroy`, which would erase from `windows_` during this loop and call the
    // listener from a dying app.
    for (auto& w : windows_) {
        g_signal_handlers_disconnect_by_data(w->window, this);
        gtk_widget_destroy(GTK_WIDGET(w->window));
    }
    windows_.clear();
}

// --- events and threads ---

void GtkApp::emit(std::string_view event, std::string payload_json) {
    // Callable from any thread: the event name and payload are copied into the closure, because
    // the view may not outlive a queued hop.
    run_on_main(main_thread_,
                [this, name = std::string(event), payload = std::move(payload_json)] { emit_to_all(name, payload); });
}

// Unlike `run_on_main`, this always queues, even when already on the main thread.
void GtkApp::post_to_main(std::function<void()> fn) { queue_on_main(std::move(fn)); }

void GtkApp::spawn_blocking(std::function<void()> job) { pool_.submit(std::move(job)); }

std::expected<void, std::string> GtkApp::allow_directory(const std::string& path) {
    // Always succeeds; the path is only added to the list the schemes consult.
    allow_list_.allow(path);
    return {};
}

std::expected<std::string, std::string> GtkApp::app_cache_dir() { return fw::app_cache_dir(); }

// --- windows ---

GtkApp::Window* GtkApp::find(std::string_view label) {
    // Linear search; labels are unique because `build` refuses a label already in use.
    for (auto& w : windows_)
        if (w->label == label) return w.get();
    return nullptr;
}

GtkApp::Window* GtkApp::find(WebKitWebView* view) {
    for (auto& w : windows_)
        if (w->view == view) return w.get();
    return nullptr;
}

// A snapshot: closing windows while walking it does not disturb the loop, but a pointer may dangle
// once its window is destroyed.
std::vector<GtkApp::Window*> GtkApp::windows() const {
    std::vector<Window*> out;
    out.reserve(windows_.size());
    for (const auto& w : windows_) out.push_back(w.get());
    return out;
}

GtkApp::Window* GtkApp::find(GtkWidget* widget) {
    for (auto& w : windows_)
        if (GTK_WIDGET(w->window) == widget) return w.get();
    return nullptr;
}

bool GtkApp::has_window(std::string_view label) { return find(label) != nullptr; }

std::expected<void, std::string> GtkApp::request_close(std::string_view label) {
    if (!find(label)) return std::unexpected("window not found: " + std::string(label));
    // Carried out by the loop after the caller returned, like a click on the
    // window's close button.
    // The request belongs to this window: a window built later under the same
    // label (open_tv replacing the TV) must not receive it.
    queue_on_main([this, name = std::string(label), serial = find(label)->serial] {
        if (auto* w = find(name); w && w->serial == serial) gtk_window_close(w->window);
    });
    return {};
}

void GtkApp::destroy_window(std::string_view label) {
    // Goes straight to destruction: no close request is sent to the listener and there is no grace
    // for the page. An unknown label is ignored.
    if (auto* w = find(label)) gtk_widget_destroy(GTK_WIDGET(w->window));
}

std::expected<void, std::string> GtkApp::set_fullscreen(std::string_view label, bool on) {
    auto* w = find(label);
    if (!w) return std::unexpected("window not found: " + std::string(label));
    if (on)
        gtk_window_fullscreen(w->window);
    else
        gtk_window_unfullscreen(w->window);
    return {};
}

// On the display itself, not wherever the compositor likes: Wayland ignores
// the position the window was built with.
std::expected<void, std::string> GtkApp::set_fullscreen_on(std::string_view label, std::size_t monitor) {
    auto* w = find(label);
    if (!w) return std::unexpected("window not found: " + std::string(label));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w->window));
    // Indices run from 0 to n-1 as GDK numbers the monitors; 2 on a two-monitor display is
    // refused.
    if (monitor >= static_cast<std::size_t>(gdk_display_get_n_monitors(display)))
        return std::unexpected("monitor " + std::to_string(monitor) + " not found");
    gtk_window_fullscreen_on_monitor(w->window, gdk_display_get_default_screen(display), static_cast<int>(monitor));
    return {};
}

std::expected<void, std::string> GtkApp::build_window(const WindowSpec& spec) { return build(spec, std::nullopt); }

void GtkApp::notify(std::string_view label, WindowEvent event) {
    // Without a listener installed, events are dropped.
    if (options_.window_listener) options_.window_listener(*this, label, event);
}

gboolean GtkApp::on_configure(GtkWidget* widget, GdkEventConfigure* event, GtkApp* app) {
    Window* w = app->find(widget);
    if (!w) return FALSE;
    // `last` starts zeroed, so the first configure reports Resized, and Moved too unless the
    // window sits at 0,0.
    GdkRectangle now{event->x, event->y, event->width, event->height};
    const bool moved = now.x != w->last.x || now.y != w->last.y;
    const bool resized = now.width != w->last.width || now.height != w->last.height;
    w->last = now;
    // The label is copied because a listener that closes the window frees `w`, and the second
    // notify would otherwise read freed memory.
    std::string label = w->label;  // the listener may close windows
    if (resized) app->notify(label, WindowEvent::Resized);
    if (moved) app->notify(label, WindowEvent::Moved);
    return FALSE;
}

gboolean GtkApp::on_focus(GtkWidget* widget, GdkEventFocus* event, GtkApp* app) {
    if (Window* w = app->find(widget)) {
        std::string label = w->label;
        app->notify(label, event->in ? WindowEvent::Focused : WindowEvent::Unfocused);
    }
    return FALSE;
}

// Returning TRUE stops GTK's default destruction; the window goes only through `close_window`.
gboolean GtkApp::on_delete(GtkWidget* widget, GdkEvent*, GtkApp* app) {
    if (Window* w = app->find(widget)) {
        app->close_window(*w);
        return TRUE;  // close_window destroys it, now or once its page has finished
    }
    return FALSE;
}

void GtkApp::on_destroy(GtkWidget* widget, GtkApp* app) {
    for (auto it = app->windows_.begin(); it != app->windows_.end(); ++it) {
        if (GTK_WIDGET((*it)->window) != widget) continue;
        // Moving the entry out keeps the Window alive until this function returns, and its
        // `close_wait` reference goes with it, which cancels any pending grace timer and page
        // call.
        std::unique_ptr<Window> gone = std::move(*it);
        app->windows_.erase(it);
        // The view's content manager still holds our bridge data; cut it off.
        if (auto* ucm = webkit_web_view_get_user_content_manager(gone->view))
            g_signal_handlers_disconnect_matched(ucm, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, gone.get());
        // View handlers carry `app` as their data; none of them may fire for a window that is no
        // longer in `windows_`.
        g_signal_handlers_disconnect_matched(gone->view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, app);
        app->notify(gone->label, WindowEvent::Destroyed);
        // Only quits a loop that `run` entered; windows destroyed before `run` or after the quit
        // leave the loop state alone.
        if (app->windows_.empty() && app->loop_running_) {
            app->loop_running_ = false;
            gtk_main_quit();
        }
        return;
    }
}

int GtkApp::run() {
    loop_running_ = true;
    // Building waits until the loop is running, so the main window's signals and first page load
    // happen inside `gtk_main`.
    queue_on_main([this] {
        const WindowConfig& c = config().main_window;
        WindowSpec spec;
        spec.label = std::string(c.label);
        spec.url = std::string(c.url);
        spec.title = std::string(c.title);
        spec.width = c.width;
        spec.height = c.height;
        spec.background_rgba = c.background_rgba;
        if (auto built = build(spec, c); !built)
            fatal("failed to create the window " + spec.label + ": " + built.error());
    });
    gtk_main();
    return exit_code_;
}

// --- monitors ---

namespace {

Monitor monitor_of(GdkMonitor* m) {
    GdkRectangle g{};
    gdk_monitor_get_geometry(m, &g);
    // A scale below 1 is taken as 1, so sizes are never zeroed or negated.
    int scale = gdk_monitor_get_scale_factor(m);
    if (scale < 1) scale = 1;
    Monitor out;
    if (const char* model = gdk_monitor_get_model(m)) out.name = model;
    // Logical geometry becomes device pixels, e.g. 1920x1080 at x=1920 with scale 2 reports
    // 3840x2160 at x=3840.
    out.width = static_cast<std::uint32_t>(g.width) * static_cast<std::uint32_t>(scale);
    out.height = static_cast<std::uint32_t>(g.height) * static_cast<std::uint32_t>(scale);
    out.x = g.x * scale;
    out.y = g.y * scale;
    out.scale_factor = scale;
    return out;
}

}  // namespace

std::expected<std::vector<Monitor>, std::string> GtkApp::monitors() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::unexpected(std::string("no display"));
    std::vector<Monitor> out;
    int n = gdk_display_get_n_monitors(display);
    // Positions that GDK returns no monitor for are skipped, so the result may hold fewer than n
    // entries.
    for (int i = 0; i < n; ++i)
        if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(monitor_of(m));
    return out;
}

std::expected<std::optional<Monitor>, std::string> GtkApp::primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::unexpected(std::string("no display"));
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    // A display server that names no primary monitor (Wayland): the one that
    // holds the main window stands for it, as the main screen does where the
    // system names one.
    if (!m) {
        // Needs both a config and a realized main window; otherwise no monitor is found and an
        // empty optional is returned.
        const Window* main = options_.config ? find(options_.config->main_window.label) : nullptr;
        GdkWindow* surface = main ? gtk_widget_get_window(GTK_WIDGET(main->window)) : nullptr;
        if (surface) m = gdk_display_get_monitor_at_window(display, surface);
    }
    if (!m) return std::optional<Monitor>{};
    return std::optional<Monitor>{monitor_of(m)};
}

// --- building a window ---

namespace {

// Declared here because `build` connects it; it is defined after `build`.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, GtkApp* app);
// Pages open no windows of their own.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, GtkApp*) { return nullptr; }
// The page (window.close()) or the automation driver asks the view to close.
void on_close(WebKitWebView* view, GtkApp* app) {
    if (GtkApp::Window* w = app->find(view)) app->close_window(*w);
}
// A process ended through the API is left alone; any other end, such as a crash, reloads the page.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, GtkApp*) {
    // A crashed page would leave a blank window; load it again.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
}

}  // namespace

std::expected<void, std::string> GtkApp::build(const WindowSpec& spec, std::optional<WindowConfig> limits) {
    // Both checks run before any widget is made, so a refused spec leaves nothing behind.
    if (spec.label.empty()) return std::unexpected(std::string("a window label cannot be empty"));
    if (find(spec.label)) return std::unexpected("a window with label `" + spec.label + "` already exists");

    auto entry = std::make_unique<Window>();
    entry->label = spec.label;
    // Serials start at 1 and are never reused, so `request_close` can tell a rebuilt window from
    // the old one.
    entry->serial = ++window_serial_;
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    entry->window = window;
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(spec.width), static_cast<int>(spec.height));
    // Centering applies only to configured windows (`limits`) and wins over an explicit position.
    if (limits && limits->center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    else if (spec.position)
        gtk_window_move(window, static_cast<int>(spec.position->first), static_cast<int>(spec.position->second));
    set_window_background(window, spec.background_rgba);

    // Our reference ends with this function; the view keeps the manager it was built with.
    GObjectPtr<WebKitUserContentManager> ucm(webkit_user_content_manager_new());
    // Under WebKitWebDriver every window is driven, `main` first.
    const bool controlled = options_.automation;
    // A view that shares another's page process takes its context and its
    // being driven from that view.
    const Window* related = spec.shares_process_with.empty() ? nullptr : find(spec.shares_process_with);
    // A related view inherits the other view's context and automation state, so neither property
    // is set on it.
    auto* view = WEBKIT_WEB_VIEW(
        related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related->view, "user-content-manager", ucm.get(),
                               nullptr)
                : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", ucm.get(),
                               "is-controlled-by-automation", controlled ? TRUE : FALSE, nullptr));
    entry->view = view;
    GdkRGBA bg = to_gdk(spec.background_rgba);
    webkit_web_view_set_background_color(view, &bg);
    // A minimum size applies only when both dimensions are positive.
    if (limits && limits->min_width > 0 && limits->min_height > 0)
        gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<int>(limits->min_width),
                                    static_cast<int>(limits->min_height));

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    choose_page_features(settings);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    Window* raw = entry.get();
    // The entry is stored before the bridge is attached, so `find` already knows this window when
    // the page first calls.
    windows_.push_back(std::move(entry));
    attach_bridge(*this, *raw, ucm.get());
    keep_page_from_closing(ucm.get());
    attach_window_keys(*this, window);

    connect<on_decide_policy>(view, kDecidePolicy, this);
    connect<on_create>(view, kCreate, this);
    connect<on_close>(view, kClose, this);
    connect<on_web_process_terminated>(view, kWebProcessTerminated, this);
    GtkWidget* widget = GTK_WIDGET(window);
    connect<on_delete>(widget, kDeleteEvent, this);
    connect<on_configure>(widget, kConfigureEvent, this);
    connect<on_focus>(widget, kFocusInEvent, this);
    connect<on_focus>(widget, kFocusOutEvent, this);
    connect<on_destroy>(widget, kDestroy, this);

    // Hooks run before `load_uri`, so each sees the view before its page loads.
    for (const auto& hook : options_.commands.web_view_hooks()) hook(raw->label, window, view);

    std::string uri(kAppOrigin);
    uri += spec.url;
    webkit_web_view_load_uri(view, uri.c_str());
    if (spec.takes_focus) {
        gtk_widget_show_all(GTK_WIDGET(window));
        gtk_window_present(window);
    } else {
        // `show_without_focus` handles the showing here; `gtk_widget_show_all` and
        // `gtk_window_present` run only when the window takes focus.
        show_without_focus(*this, *raw);
    }
    return {};
}

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, GtkApp* app) {
    // Other decision kinds, such as responses, fall through to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view uri = raw ? raw : "";
    const bool own = uri.starts_with(kAppOrigin);
    const guint mods = webkit_navigation_action_get_modifiers(action);
    // A Ctrl- or Shift-click on a link counts as a new-window request, as does a target=_blank.
    const bool new_window =
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
        (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
         (mods & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
    if (new_window) {
        // Only a foreign address opened by a user gesture leaves the app. Example: a Ctrl-click on
        // an https link goes to `open_external`, while a script-opened window, or one on the app's
        // own origin, is just dropped.
        if (!own && webkit_navigation_action_is_user_gesture(action)) open_external(*app, uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (own) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);  // the pages never leave the app's origin
    }
    return TRUE;
}

}  // namespace

}  // namespace mf::fw::gtk
