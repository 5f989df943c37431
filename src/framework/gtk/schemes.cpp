// The two URL schemes of the web views:
//   app://localhost/<path>    the built front end, from the embedded table;
//   asset://localhost/<percent-encoded absolute path>
//                             a local file, only when its folder is allowed.
// Every request is completed, with the content or an error status.

#include <expected>
#include <memory>
#include <string>

#include <gio/gio.h>
#include <gio/gunixinputstream.h>

#include "framework/assets.hpp"
#include "framework/gtk/gtk_app.hpp"
#include "framework/gtk/guarded.hpp"
#include "framework/gtk/user_data.hpp"
#include "framework/local_photo.hpp"

namespace mf::fw::gtk {
namespace {

void finish_status(WebKitURISchemeRequest* request, int status, const char* reason) {
    std::string body = std::to_string(status) + " " + reason;
    GObjectPtr<GInputStream> stream(
        g_memory_input_stream_new_from_data(g_strdup(body.c_str()), static_cast<gssize>(body.size()), g_free));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, std::string_view type) {
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    std::string t(type);
    webkit_uri_scheme_response_set_content_type(response.get(), t.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Answers with `bytes`, which WebKit reads in place: `owner`, which holds
// them, lives as long as WebKit keeps them.
template <typename T>
void finish_owned(WebKitURISchemeRequest* request, std::unique_ptr<T> owner, std::string_view bytes,
                  std::string_view type) {
    GBytesPtr data(g_bytes_new_with_free_func(bytes.data(), bytes.size(), UserData<T>::destroy, owner.release()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data.get()));
    finish_stream(request, stream.get(), static_cast<gint64>(bytes.size()), type);
}

// The path part of "<scheme>://localhost/<path>[?query][#fragment]", with its
// leading "/"; empty when the address is not on localhost.
std::string local_path(std::string_view uri, std::string_view scheme) {
    std::string prefix = std::string(scheme) + "://localhost/";
    if (!uri.starts_with(prefix)) return {};
    std::string_view rest = uri.substr(prefix.size() - 1);
    if (auto cut = rest.find_first_of("?#"); cut != std::string_view::npos) rest = rest.substr(0, cut);
    return std::string(rest);
}

void serve_app(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string path = local_path(uri ? uri : "", "app");
    if (path.empty()) return finish_status(request, 404, "Not Found");
    if (path == "/") path = "/index.html";
    const Asset* asset = find_asset(path);
    if (!asset) return finish_status(request, 404, "Not Found");
    auto bytes = decompress_asset(*asset);
    if (!bytes) return finish_status(request, 500, "Internal Server Error");
    auto body = std::make_unique<std::string>(std::move(*bytes));
    const std::string_view text = *body;
    finish_owned(request, std::move(body), text, asset_content_type(path));
}

// The photos read whole for both windows, kept until WebKit lets go of them.
PhotoMemoryCap& photo_memory_cap() {
    static PhotoMemoryCap cap(kPhotoMemoryCapBytes);
    return cap;
}

// A local file ready to hand over: opened, and read whole when small enough
// and the cap allowed it (else streamed from the file).
struct Served {
    std::expected<LocalPhoto, Refusal> photo = std::unexpected(Refusal{404, "Not Found"});
    std::expected<std::unique_ptr<WholePhoto>, Refusal> whole = nullptr;
};

void finish_served(WebKitURISchemeRequest* request, Served& served) {
    if (!served.photo) return finish_status(request, served.photo.error().status, served.photo.error().reason);
    LocalPhoto& photo = *served.photo;
    if (!served.whole) return finish_status(request, served.whole.error().status, served.whole.error().reason);
    if (!*served.whole) {
        GObjectPtr<GInputStream> stream(g_unix_input_stream_new(photo.fd.release(), TRUE));
        return finish_stream(request, stream.get(), static_cast<gint64>(photo.size), photo.mime_type);
    }
    // The bytes, and their share of the cap, live as long as WebKit holds them.
    std::unique_ptr<WholePhoto> whole = std::move(*served.whole);
    const std::string_view bytes = whole->bytes();
    finish_owned(request, std::move(whole), bytes, photo.mime_type);
}

// Opens and checks the file on a worker of its own (not one of the command
// workers, which may all be decoding photos), then finishes the request on the
// main thread: a slow disk or a file that is not a photo never holds the
// windows. A photo of usual size is read whole there while the cap allows; a
// larger one is handed over as a stream of the file, which WebKit reads off
// the main thread.
void serve_asset(WebKitURISchemeRequest* request, GtkApp* app) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view address = uri ? uri : "";
    if (local_path(address, "asset").empty()) return finish_status(request, 404, "Not Found");
    auto path = asset_file_path(address);
    if (!path) return finish_status(request, 400, "Bad Request");
    if (!app->allow_list().is_allowed(*path)) return finish_status(request, 403, "Forbidden");

    // Our reference travels to the main thread, where the request is
    // finished and the reference dropped.
    app->spawn_file_open([app, request = add_ref(request).release(), path = std::move(*path)] {
        auto served = std::make_shared<Served>();
        served->photo = open_local_photo(path);
        // A photo of usual size is read here at once: WebKit then takes it from
        // memory instead of reading the file piece by piece through the main
        // loop (a 24-megapixel JPEG loaded about twice as slowly as a file: URL).
        if (served->photo) served->whole = read_local_photo(*served->photo, photo_memory_cap());
        app->post_to_main([request, served] {
            GObjectPtr<WebKitURISchemeRequest> owned(request);
            finish_served(request, *served);
        });
    });
}

}  // namespace

void GtkApp::register_schemes() {
    webkit_web_context_register_uri_scheme(
        context_.get(), "app",
        [](WebKitURISchemeRequest* request, gpointer) { guarded("serving app://", [&] { serve_app(request); }); },
        nullptr, nullptr);
    webkit_web_context_register_uri_scheme(
        context_.get(), "asset",
        [](WebKitURISchemeRequest* request, gpointer app) {
            guarded("serving asset://", [&] { serve_asset(request, static_cast<GtkApp*>(app)); });
        },
        this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    for (const char* scheme : {"app", "asset"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
}

}  // namespace mf::fw::gtk
