// The floor under bench/live_road.mjs: a bare WebKitGTK window, nothing of ours,
// loading and decoding the given JPEGs one after the other, and drawing each
// whole in the window. For each photo the page notes, on the wall clock
// (performance.timeOrigin + now()): when the address is set, the load event,
// decode() resolved, and the next animation frame after the decoded picture
// entered the document. Each way of loading runs over every file:
//   file     new Image() from file:, decode(), then into the document
//   scheme   the same through a custom scheme that streams the file (like the
//            application's own local-file scheme)
//   memory   the same through the custom scheme, the file read whole first
//            and served from memory
//   element  file: set straight on an <img> in the document, decoding="async":
//            the load event, the next frame, and decode() of that element
// Prints one line per photo as JSON, for bench/live_road.mjs to sum up.
//
//   webkit_floor [--gap-ms N] photo.jpg...      (needs a display: Xvfb)

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Run {
    std::vector<std::string> files;
    int gap_ms = 400;
    GtkWidget* window = nullptr;
};

// Streams the file named by the address's path, as a local-file scheme does.
void serve_file(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    char* unescaped = g_uri_unescape_string(path, nullptr);
    GFile* file = g_file_new_for_path(unescaped);
    g_free(unescaped);
    GError* error = nullptr;
    if (g_str_has_suffix(webkit_uri_scheme_request_get_uri(request), "?memory")) {
        char* contents = nullptr;
        gsize length = 0;
        if (!g_file_load_contents(file, nullptr, &contents, &length, nullptr, &error)) {
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
        } else {
            GBytes* bytes = g_bytes_new_take(contents, length);
            GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
            webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), "image/jpeg");
            g_object_unref(stream);
            g_bytes_unref(bytes);
        }
        g_object_unref(file);
        return;
    }
    GFileInputStream* stream = g_file_read(file, nullptr, &error);
    if (!stream) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_object_unref(file);
        return;
    }
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    const gint64 size = info ? g_file_info_get_size(info) : -1;
    webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), size, "image/jpeg");
    if (info) g_object_unref(info);
    g_object_unref(stream);
    g_object_unref(file);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* run = static_cast<Run*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    if (std::strcmp(text, "done") == 0) {
        g_free(text);
        gtk_widget_destroy(run->window);
        return;
    }
    std::printf("%s\n", text);
    std::fflush(stdout);
    g_free(text);
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The page: every way of loading over every file, one photo at a time.
std::string page(const Run& run) {
    std::string files = "[";
    for (size_t i = 0; i < run.files.size(); ++i) files += (i ? "," : "") + json_string(run.files[i]);
    files += "]";
    return R"(<!doctype html><html><head><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
img { position: absolute; inset: 0; width: 100%; height: 100%; object-fit: contain; }
</style></head><body><script>
const files = )" +
           files + ", gap = " + std::to_string(run.gap_ms) + R"(;
const now = () => performance.timeOrigin + performance.now();
const frame = () => new Promise((r) => requestAnimationFrame(() => r(now())));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const post = (o) => webkit.messageHandlers.floor.postMessage(JSON.stringify(o));
const url = (way, f) => (way === 'scheme' || way === 'memory' ? 'floor://' : 'file://') + encodeURI(f) + '?' + way;
function swap(img) {
  const old = document.querySelector('img');
  document.body.appendChild(img);
  if (old) old.remove();
}
async function decoded(way, f) {
  const img = new Image();
  const set = now();
  const loaded = new Promise((r, j) => { img.onload = () => r(now()); img.onerror = j; });
  img.src = url(way, f);
  await img.decode();
  const dec = now();
  const load = await loaded;
  swap(img);
  const painted = await frame();
  return { set, load, decoded: dec, painted };
}
async function element(f) {
  const img = document.createElement('img');
  img.decoding = 'async';
  const set = now();
  const loaded = new Promise((r, j) => { img.onload = () => r(now()); img.onerror = j; });
  img.src = url('element', f);
  swap(img);
  const load = await loaded;
  const painted = await frame();
  // When the picture drawn in the document is decoded (WebKit decodes large
  // pictures off the main thread while it paints).
  await img.decode();
  const dec = now();
  const after = await frame();
  return { set, load, painted, decoded: dec, after };
}
(async () => {
  await frame();
  for (const way of ['file', 'scheme', 'memory', 'element']) {
    for (const f of files) {
      try {
        const t = way === 'element' ? await element(f) : await decoded(way, f);
        post({ way, file: f, ...t });
      } catch (e) {
        post({ way, file: f, error: String(e) });
      }
      // Nothing but the next photo: drop the decoded frames of this one.
      await sleep(gap);
    }
  }
  webkit.messageHandlers.floor.postMessage('done');
})();
</script></body></html>)";
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Run run;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gap-ms") == 0 && i + 1 < argc)
            run.gap_ms = std::atoi(argv[++i]);
        else
            run.files.emplace_back(argv[i]);
    }
    if (run.files.empty()) {
        std::fprintf(stderr, "usage: webkit_floor [--gap-ms N] photo.jpg...\n");
        return 2;
    }

    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "floor", serve_file, nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "floor");
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_message), &run);

    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);

    run.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(run.window), 1280, 720);
    gtk_container_add(GTK_CONTAINER(run.window), view);
    g_signal_connect(run.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(run.window);

    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page(run).c_str(), "file:///");
    gtk_main();
    return 0;
}
