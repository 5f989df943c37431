// The two URL schemes of the web views:
//   app://localhost/<path>    the built front end, from the embedded table;
//   asset://localhost/<percent-encoded absolute path>
//                             a local file, only when its folder is allowed.
// Every request is completed, with the content or an error status.

#include <cctype>
#include <string>

#include <gio/gio.h>

#include "framework/assets.hpp"
#include "framework/gtk/gtk_app.hpp"

namespace mf::fw::gtk {
namespace {

void finish_status(WebKitURISchemeRequest* request, int status, const char* reason) {
    std::string body = std::to_string(status) + " " + reason;
    GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(body.c_str()),
                                                               static_cast<gssize>(body.size()), g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void finish_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, std::string_view type) {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    std::string t(type);
    webkit_uri_scheme_response_set_content_type(response, t.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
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

void serve_app(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string path = local_path(uri ? uri : "", "app");
    if (path.empty()) return finish_status(request, 404, "Not Found");
    if (path == "/") path = "/index.html";
    const Asset* asset = find_asset(path);
    if (!asset) return finish_status(request, 404, "Not Found");
    auto bytes = decompress_asset(*asset);
    if (!bytes) return finish_status(request, 500, "Internal Server Error");
    auto* owned = new std::string(std::move(*bytes));
    GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    finish_stream(request, stream, static_cast<gint64>(g_bytes_get_size(data)), asset_content_type(path));
    g_object_unref(stream);
    g_bytes_unref(data);
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string file_content_type(const std::string& path) {
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    std::string ext = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                          ? std::string()
                          : lower(path.substr(dot + 1));
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    if (ext == "webp") return "image/webp";
    if (ext == "gif") return "image/gif";
    return "application/octet-stream";
}

void serve_asset(WebKitURISchemeRequest* request, gpointer self) {
    auto* app = static_cast<GtkApp*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view address = uri ? uri : "";
    if (local_path(address, "asset").empty()) return finish_status(request, 404, "Not Found");
    auto path = asset_file_path(address);
    if (!path) return finish_status(request, 400, "Bad Request");
    if (!app->allow_list().is_allowed(*path)) return finish_status(request, 403, "Forbidden");

    GFile* file = g_file_new_for_path(path->c_str());
    GFileInputStream* stream = g_file_read(file, nullptr, nullptr);
    g_object_unref(file);
    if (!stream) return finish_status(request, 404, "Not Found");
    GFileInfo* info = g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                                     nullptr, nullptr);
    if (!info || g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) {
        if (info) g_object_unref(info);
        g_object_unref(stream);
        return finish_status(request, 404, "Not Found");
    }
    gint64 size = g_file_info_get_size(info);
    g_object_unref(info);
    finish_stream(request, G_INPUT_STREAM(stream), size, file_content_type(*path));
    g_object_unref(stream);
}

}  // namespace

void GtkApp::register_schemes() {
    webkit_web_context_register_uri_scheme(context_, "app", serve_app, this, nullptr);
    webkit_web_context_register_uri_scheme(context_, "asset", serve_asset, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    for (const char* scheme : {"app", "asset"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
}

}  // namespace mf::fw::gtk
