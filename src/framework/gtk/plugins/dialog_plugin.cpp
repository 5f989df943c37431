// The dialog plugin: folder/file chooser, save dialog, message box, and the
// page's alert and confirm boxes as native message dialogs. Every dialog is
// shown without a nested loop; the call is answered from its response.

#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/json_describe.hpp"
#include "base/json_write.hpp"
#include "base/path_name.hpp"
#include "framework/gtk/glib_ptr.hpp"
#include "framework/gtk/plugins.hpp"
#include "framework/gtk/signal.hpp"
#include "framework/gtk/plugins/plugin_args.hpp"
#include "framework/gtk/user_data.hpp"

namespace mf::fw::gtk {

namespace {

// One entry of the page's "filters" list. The name stays empty when the page gives none or gives a
// non-string. The extensions are kept as written and become patterns only in add_filters.
struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

// A key that is left out keeps the default shown here: open files, one selection, no title, no
// starting path, no filters.
struct ChooserOptions {
    bool directory = false;
    bool multiple = false;
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    std::vector<Filter> filters;
};

// A missing or null "filters" gives an empty list. A non-array, an element that is not an object
// with an "extensions" array, or a non-string extension fails the whole call, with the error put
// on "options".
std::expected<std::vector<Filter>, std::string> read_filters(const ArgSource& options) {
    std::vector<Filter> out;
    auto it = options.payload.find("filters");
    if (it == options.payload.end() || it->is_null()) return out;
    const std::string wanted = "a list of {name, extensions} filters";
    if (!it->is_array())
        return std::unexpected(arg_error(options.command, "options", invalid_type(describe_found(*it), wanted)));
    for (const auto& f : *it) {
        if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array())
            return std::unexpected(arg_error(options.command, "options", invalid_type(describe_found(f), wanted)));
        Filter filter;
        if (auto n = f.find("name"); n != f.end() && n->is_string()) filter.name = n->get<std::string>();
        for (const auto& e : f["extensions"]) {
            if (!e.is_string())
                return std::unexpected(
                    arg_error(options.command, "options", invalid_type(describe_found(e), "an extension")));
            filter.extensions.push_back(e.get<std::string>());
        }
        out.push_back(std::move(filter));
    }
    return out;
}

// Fields are looked up inside args["options"], not at the top level. When args is not an object,
// or "options" is absent or null, an empty map stands in, so every field takes its default. A
// non-map "options" is an error.
std::expected<ChooserOptions, std::string> read_chooser_options(const FrameworkCall& call) {
    ChooserOptions out;
    static const nlohmann::json kEmpty = nlohmann::json::object();
    const nlohmann::json* options = &kEmpty;
    if (call.args.is_object()) {
        if (auto it = call.args.find("options"); it != call.args.end() && !it->is_null()) {
            if (!it->is_object())
                return std::unexpected(arg_error(plugins::short_name(call.command), "options",
                                                 invalid_type(describe_found(*it), "a map")));
            options = &*it;
        }
    }
    // The source carries the options map as its payload, so the readers below and read_filters
    // look in it.
    const ArgSource src = plugins::arg_source(call, *options);
    auto directory = arg_optional_bool(src, "directory");
    auto multiple = arg_optional_bool(src, "multiple");
    auto title = arg_optional_string(src, "title");
    auto path = arg_optional_string(src, "defaultPath");
    auto filters = read_filters(src);
    // All five fields are read before any is checked. The first failure in this order (directory,
    // multiple, title, defaultPath, filters) is the one the page gets back.
    for (const std::string* error :
         {directory ? nullptr : &directory.error(), multiple ? nullptr : &multiple.error(),
          title ? nullptr : &title.error(), path ? nullptr : &path.error(), filters ? nullptr : &filters.error()})
        if (error != nullptr) return std::unexpected(*error);
    // A successful optional read may still hold no value when the key is absent, hence the
    // fallback to false.
    out.directory = directory->value_or(false);
    out.multiple = multiple->value_or(false);
    out.title = *title;
    out.default_path = *path;
    out.filters = std::move(*filters);
    return out;
}

// GTK's patterns are case-sensitive; "csv" matches .csv and .CSV alike.
std::string any_case_pattern(std::string_view extension) {
    // A lone "*" stays a match-all pattern. Letters become two-case classes, so "jpg" gives
    // "*.[jJ][pP][gG]". Glob characters are bracketed so they match literally, so "a*" gives
    // "*.[aA][*]".
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (const char c : extension) {
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// Each Filter becomes one GtkFileFilter, added in the page's order, with one case-insensitive
// pattern per extension.
void add_filters(GtkFileChooser* chooser, const std::vector<Filter>& filters) {
    for (const Filter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& e : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(e).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

bool is_dir(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

// An empty path does nothing. An existing directory becomes the current folder. Otherwise the
// parent folder is opened if it exists. When saving, the base name is filled in; when opening, the
// file is selected only if it exists. For example, "/home/u/a.csv" while saving opens /home/u with
// "a.csv" typed.
void place_default(GtkFileChooser* chooser, const std::string& path, bool saving) {
    if (path.empty()) return;
    if (is_dir(path)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    GCharPtr dir(g_path_get_dirname(path.c_str()));
    GCharPtr base(g_path_get_basename(path.c_str()));
    // A bare name such as "a.csv" has "." as its dirname; without this check the chooser would
    // jump to the process's working directory.
    const bool has_folder = path.find('/') != std::string::npos;
    if (has_folder && is_dir(dir.get())) gtk_file_chooser_set_current_folder(chooser, dir.get());
    if (saving) {
        gtk_file_chooser_set_current_name(chooser, base.get());
    } else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

// The extension a typed save name gets when it has none: the first one of
// the chosen filter (else of the first filter), unless that filter takes any file.
std::string completion_extension(GtkFileChooser* chooser, const std::vector<Filter>& filters) {
    // The chosen GTK filter is matched back to the page's filters by name, so with two filters of
    // the same name the first one wins. For example, with filters [{"CSV",["csv"]},{"All",["*"]}]
    // and "All" chosen, the result is empty and no extension is added.
    const Filter* filter = filters.empty() ? nullptr : &filters.front();
    if (GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser); chosen != nullptr) {
        const char* name = gtk_file_filter_get_name(chosen);
        for (const Filter& f : filters)
            if (name != nullptr && f.name == name) {
                filter = &f;
                break;
            }
    }
    if (filter == nullptr || filter->extensions.empty() || filter->extensions.front() == "*") return {};
    return filter->extensions.front();
}

// A name saved without an extension (no "." after its first character) gets
// the filter's, as the platform's own save dialogs add it.
std::string with_extension(std::string path, const std::string& extension) {
    // Only the last path component is searched, starting after its first character. So "/tmp/data"
    // with "csv" gives "/tmp/data.csv" and "/tmp/notes.txt" is unchanged, while "/tmp/.env" counts
    // as having no extension and gives "/tmp/.env.csv".
    if (!extension.empty() && last_component(path).find('.', 1) == std::string_view::npos) path += "." + extension;
    return path;
}

// What one open chooser needs until it is answered. The handler connection holds it as a raw
// pointer, and whoever takes it owns it. Holding `native` keeps the dialog alive until the run is
// freed. `multiple` is set only when not saving.
struct ChooserRun {
    GObjectPtr<GtkFileChooserNative> native;
    Resolver resolve;
    bool multiple = false;
    bool saving = false;
    std::vector<Filter> filters;
};

void on_chooser_response(GtkNativeDialog* dialog, gint response, ChooserRun* data);

// Answers the page and lets the chooser go.
void finish_chooser(std::unique_ptr<ChooserRun> run, std::string answer) {
    // An empty answer (cancelled, or no name) reaches the page as null. Disconnecting every
    // handler carrying this run stops a later response from using it. The run, and with it the
    // chooser, is freed when this function returns.
    run->resolve(answer.empty() ? std::string("null") : std::move(answer));
    g_signal_handlers_disconnect_by_data(run->native.get(), run.get());
}

// GTK's own question, from GTK's translations, so that it reads as the
// chooser's: asked here because the name it concerns is only known once the
// extension is added.
struct ReplaceQuestion {
    // The chooser run moves here while the question is open. on_replace_response takes it back
    // out.
    std::unique_ptr<ChooserRun> run;  // empty once answered
    std::string path;
};

// This is the destroy notify of the box's data, so it runs exactly once, however the box goes. If
// the run is still here, no response came (for example, the parent window was destroyed with the
// box), so the page is answered null.
void on_replace_destroyed(gpointer data) {
    const std::unique_ptr<ReplaceQuestion> question = UserData<ReplaceQuestion>::take(data);
    guarded("closing the replace question", [&] {
        if (question->run) finish_chooser(std::move(question->run), {});  // its window went away first
    });
}

void on_replace_response(GtkDialog* box, gint response, ReplaceQuestion* question) {
    // Moving the run out first marks the question as answered, so the destroy below does not
    // answer a second time.
    std::unique_ptr<ChooserRun> run = std::move(question->run);
    if (response == GTK_RESPONSE_ACCEPT) {
        finish_chooser(std::move(run), json_string(question->path));
    } else {
        // Back to the chooser with the name, as after GTK's own question.
        GCharPtr base(g_path_get_basename(question->path.c_str()));
        // Declining puts the extended name back in the chooser and shows it again. release() hands
        // the run back to the still-connected response handler, which adopts it on the chooser's
        // next response.
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(run->native.get()), base.get());
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(run.release()->native.get()));
    }
    // The destroy runs on_replace_destroyed, which finds the run empty and only frees the
    // question.
    gtk_widget_destroy(GTK_WIDGET(box));
}

// Replaces only the first "%s", and does so literally, so a '%' in a file name is never read as a
// format. A translation without "%s" comes back unchanged.
std::string fill_in(const char* text, const char* value) {
    std::string out = text;
    if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// Opens a modal question on the chooser's transient parent, with Replace styled destructive and
// set as the default response. The run's ownership passes into data attached to the box, which is
// freed when the box is destroyed.
void ask_replace(std::unique_ptr<ChooserRun> run, std::string path) {
    GtkWindow* parent = gtk_native_dialog_get_transient_for(GTK_NATIVE_DIALOG(run->native.get()));
    GCharPtr base(g_filename_display_basename(path.c_str()));
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    GCharPtr folder_name(g_filename_display_basename(folder.get()));
    const std::string text =
        fill_in(g_dgettext("gtk30", "A file named “%s” already exists.  Do you want to replace it?"), base.get());
    const std::string detail =
        fill_in(g_dgettext("gtk30", "The file already exists in “%s”.  Replacing it will overwrite its contents."),
                folder_name.get());
    GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail.c_str());
    gtk_dialog_add_button(GTK_DIALOG(box), g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL);
    GtkWidget* replace = gtk_dialog_add_button(GTK_DIALOG(box), g_dgettext("gtk30", "_Replace"), GTK_RESPONSE_ACCEPT);
    gtk_style_context_add_class(gtk_widget_get_style_context(replace), "destructive-action");
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_ACCEPT);
    // The question is attached first, so any later destroy of the box frees it and answers the
    // page if nobody else has.
    auto* question = UserData<ReplaceQuestion>::make(std::move(run), std::move(path));
    g_object_set_data_full(G_OBJECT(box), "mf-replace-question", question, on_replace_destroyed);
    connect<on_replace_response>(GTK_DIALOG(box), kDialogResponse, question);
    gtk_widget_show(box);
}

// Adopts the run from the handler data. With several names, the page gets a JSON array in the
// chooser's order, such as ["/a","/b"]. A single name is returned as a string. While saving, an
// existing target is handed to ask_replace, which then owns the run and answers later.
void on_chooser_response(GtkNativeDialog* dialog, gint response, ChooserRun* data) {
    std::unique_ptr<ChooserRun> run(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    std::string answer;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (run->multiple) {
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            answer += '[';
            for (GSList* n = names; n != nullptr; n = n->next) {
                if (n != names) answer += ',';
                append_json_string(answer, static_cast<const char*>(n->data));
            }
            answer += ']';
            g_slist_free_full(names, g_free);
        } else if (GCharPtr name(gtk_file_chooser_get_filename(chooser)); name) {
            if (run->saving) {
                std::string path = with_extension(name.get(), completion_extension(chooser, run->filters));
                if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
                    ask_replace(std::move(run), std::move(path));
                    return;
                }
                answer = json_string(path);
            } else {
                answer = json_string(name.get());
            }
        }
    }
    finish_chooser(std::move(run), std::move(answer));
}

// Bad options are answered with the error, and no dialog is shown.
void show_chooser(FrameworkCall& call, bool saving) {
    auto options = read_chooser_options(call);
    if (!options) {
        call.resolve(std::unexpected(options.error()));
        return;
    }
    // Saving takes precedence over "directory". Filters are left out only when choosing a folder
    // to open.
    GtkFileChooserAction action = saving               ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
    GObjectPtr<GtkFileChooserNative> native(gtk_file_chooser_native_new(
        options->title ? options->title->c_str() : nullptr, call.window, action, nullptr, nullptr));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native.get());
    GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(native.get());
    gtk_native_dialog_set_modal(dialog, TRUE);
    // Local-only keeps the chosen items to local files, which the filename getters in the response
    // handler need.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // Saving: the replace question is ours, asked once the final name is known.
    if (!saving && options->multiple) gtk_file_chooser_set_select_multiple(chooser, TRUE);
    if (!options->directory || saving) add_filters(chooser, options->filters);
    if (options->default_path) place_default(chooser, *options->default_path, saving);

    // The native dialog's reference moves into the run, so the chooser lives until finish_chooser
    // frees it, not until this function returns.
    auto* run = UserData<ChooserRun>::make(std::move(native), call.resolve, !saving && options->multiple, saving,
                                           std::move(options->filters));
    connect<on_chooser_response>(dialog, kNativeDialogResponse, run);
    gtk_native_dialog_show(dialog);
}

// --- message boxes ---

void message(FrameworkCall& call) {
    // "message" is required; "title" and "kind" are optional. The first failing one, in that
    // order, is returned to the page.
    const ArgSource src = plugins::arg_source(call);
    auto text = arg_string(src, "message");
    auto title = arg_optional_string(src, "title");
    auto kind = arg_optional_string(src, "kind");
    for (const std::string* error :
         {text ? nullptr : &text.error(), title ? nullptr : &title.error(), kind ? nullptr : &kind.error()})
        if (error != nullptr) {
            call.resolve(std::unexpected(*error));
            return;
        }
    // A missing kind means info. A kind other than info, warning or error fails the call before
    // any box is shown.
    GtkMessageType type = GTK_MESSAGE_INFO;
    if (*kind) {
        if (**kind == "warning") {
            type = GTK_MESSAGE_WARNING;
        } else if (**kind == "error") {
            type = GTK_MESSAGE_ERROR;
        } else if (**kind != "info") {
            call.resolve(std::unexpected(arg_error(
                src.command, "kind", invalid_value(describe_found(call.args["kind"]), "info, warning or error"))));
            return;
        }
    }
    GtkWidget* box =
        gtk_message_dialog_new(call.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                               GTK_BUTTONS_OK, "%s", text->c_str());
    if (*title) gtk_window_set_title(GTK_WINDOW(box), (*title)->c_str());
    // OK or closing the box destroys it. The destroy handler below then answers the page.
    connect(GTK_DIALOG(box), kDialogResponse, [](GtkDialog* dialog, gint) { gtk_widget_destroy(GTK_WIDGET(dialog)); });
    // Answered once the box is gone, also when its window went away first.
    connect(box, kDestroy, [resolve = call.resolve](GtkWidget*) mutable { resolve("null"); });
    gtk_widget_show(box);
}

// --- the page's alert() and confirm() ---

void close_script_dialog(gpointer data) {
    // Runs when the box is destroyed, by whatever path. Closing the script dialog releases the
    // page's waiting alert() or confirm(), and the unref balances the reference taken in
    // on_script_dialog.
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
}

// For confirm(), only OK counts as confirmed: Cancel or closing the box gives false. Destroying
// the box then closes the script dialog through its attached data.
void on_script_box_response(GtkDialog* box, gint response, WebKitScriptDialog* dialog) {
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    gtk_widget_destroy(GTK_WIDGET(box));
}

// Only alert and confirm are taken over. Returning FALSE for any other type leaves it to WebKit's
// own handling. The box is parented on the view's toplevel only when that is a window. Returning
// TRUE tells WebKit the dialog is handled.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWidget* box =
        gtk_message_dialog_new(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                               GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                               type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
                               webkit_script_dialog_get_message(dialog));
    // The page waits until the box is gone, however it goes.
    g_object_set_data_full(G_OBJECT(box), "mf-script-dialog", webkit_script_dialog_ref(dialog), close_script_dialog);
    // The handler is given the raw dialog pointer. It stays valid because the box's data holds a
    // reference until the box is destroyed.
    connect<on_script_box_response>(GTK_DIALOG(box), kDialogResponse, dialog);
    gtk_widget_show(box);
    return TRUE;
}

}  // namespace

// The hook connects on_script_dialog to each web view it is given, so alert() and confirm() in
// those pages show native boxes.
void register_dialog_plugin(FrameworkCommands& commands) {
    commands.add("plugin:dialog|open", [](FrameworkCall& call) { show_chooser(call, false); });
    commands.add("plugin:dialog|save", [](FrameworkCall& call) { show_chooser(call, true); });
    commands.add("plugin:dialog|message", message);
    commands.add_web_view_hook(
        [](std::string_view, GtkWindow*, WebKitWebView* view) { connect(view, kScriptDialog, on_script_dialog); });
}

}  // namespace mf::fw::gtk
