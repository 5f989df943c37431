// The floor of the start-up benchmark: a bare WebKitGTK window of the main
// window's size showing one small page (a full-window background and a
// centred title and line, as the intro shows), with default settings and
// nothing else. `--automation` lets WebKitWebDriver drive it, as it drives
// the application, so both are timed the same way.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char* kPage = R"(<!doctype html>
<html lang="fr"><head><meta charset="utf-8"><title>Floor</title>
<style>
html, body { margin: 0; height: 100%; }
body { display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 26px;
       background: #0d1330; color: #ffffff; font-family: sans-serif; }
h1 { margin: 0; font-size: 34px; font-weight: 600; }
p { margin: 0; font-size: 15px; font-weight: 300; letter-spacing: 0.06em; color: #b9b0ea; }
</style></head>
<body><h1>Morrowfell</h1><p>La dernière photo en direct sur la TV</p></body></html>)";

WebKitWebView* view = nullptr;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "minimal-window");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    bool automation = false;
    for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;
    gtk_init(nullptr, nullptr);

    WebKitWebContext* context = webkit_web_context_get_default();
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", automation, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // The driver ends a session by closing the view.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    webkit_web_view_load_html(view, kPage, "file:///");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
