// The framework and plugin functions the pages call: the permission check in
// front of them, their argument errors, the opener's scope and the window
// functions on a real window. Needs an X display (the test command runs the
// native tests under Xvfb).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/gtk/plugins.hpp"
#include "support/scratch_folder.hpp"
#include "support/source_tree.hpp"

namespace {

using mf::fw::Answer;
using mf::fw::Resolver;
using mf::fw::gtk::FrameworkCall;
using mf::fw::gtk::FrameworkCommands;

// Runs the default GLib main context one non-blocking iteration at a time until `done` holds, and
// returns false once the timeout has passed. `done` is checked before each iteration, so a
// condition that is already true returns at once without touching the loop.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // With may_block FALSE, g_main_context_iteration returns whether it dispatched anything;
        // when it dispatched nothing, the 1 ms sleep keeps the wait from spinning at full speed.
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The visible top-level window of this type, if any.
GtkWidget* shown_toplevel(GType type) {
    // The list is newly allocated but its widgets are not individually referenced, so only the
    // list itself is freed below.
    GList* tops = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    // The loop keeps overwriting `found`, so when several visible windows of the type exist, the
    // last one in the list wins.
    for (GList* t = tops; t != nullptr; t = t->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(t->data, type) && gtk_widget_get_visible(GTK_WIDGET(t->data)))
            found = GTK_WIDGET(t->data);
    g_list_free(tops);
    return found;
}

GtkMessageDialog* shown_message_dialog() {
    // Returns null when no visible message dialog exists, which lets callers poll for one to
    // appear or check that none is left.
    GtkWidget* found = shown_toplevel(GTK_TYPE_MESSAGE_DIALOG);
    return found != nullptr ? GTK_MESSAGE_DIALOG(found) : nullptr;
}

std::string dialog_text(GtkMessageDialog* dialog) {
    gchar* text = nullptr;
    // g_object_get hands back a newly allocated copy of the primary "text" property, so it is
    // copied into the string and freed; a null text becomes the empty string.
    g_object_get(dialog, "text", &text, nullptr);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// Each test gets a fresh FrameworkCommands with the opener, dialog and core plugins registered,
// and at most one real window, which only make_window creates and TearDown destroys.
class PluginsTest : public testing::Test {
protected:
    void SetUp() override {
        // Without a display, gtk_init_check fails and GTEST_SKIP in SetUp skips the test body
        // instead of failing it.
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
        mf::fw::gtk::register_opener_plugin(commands);
        mf::fw::gtk::register_dialog_plugin(commands);
        mf::fw::gtk::register_core_plugins(commands);
    }

    void TearDown() override {
        // Tests that never call make_window leave `window` null, so there is nothing to destroy.
        if (window != nullptr) gtk_widget_destroy(GTK_WIDGET(window));
    }

    // Calls `command` from a page of window `label`; the answer it gave at once.
    std::optional<Answer> call(const std::string& command, nlohmann::json args, const std::string& label = "main") {
        // The shared result is read right after the handler returns, so only a handler that
        // resolves synchronously yields a value here; one that answers later, such as a dialog,
        // gives an empty optional.
        return *start(command, std::move(args), label);
    }

    // Calls `command`; its answer lands in the result whenever it comes.
    std::shared_ptr<std::optional<Answer>> start(const std::string& command, nlohmann::json args,
                                                 const std::string& label = "main") {
        // The answer lives in a shared_ptr that the resolver captures, so a handler that resolves
        // after start has returned still writes to a live object.
        auto answer = std::make_shared<std::optional<Answer>>();
        const auto* handler = commands.find(command);
        // An unknown command is reported as a test failure and yields an empty answer, so callers
        // see "<no answer>" instead of dereferencing null.
        EXPECT_NE(handler, nullptr) << command;
        if (handler == nullptr) return answer;
        FrameworkCall c;
        c.command = command;
        c.label = label;
        // This stays null until make_window runs, which is why window functions report "window
        // main not found" before it.
        c.window = window;
        c.own_origin = true;
        c.args = std::move(args);
        c.resolve = Resolver([answer](Answer a) { *answer = std::move(a); });
        (*handler)(c);
        return answer;
    }

    // Folds the three outcomes into one comparable string: "<no answer>" when nothing resolved
    // synchronously, "<ok value>" on success so that an unexpected success shows its value, and
    // otherwise the error text.
    std::string error_of(const std::string& command, nlohmann::json args) {
        auto a = call(command, std::move(args));
        if (!a) return "<no answer>";
        return a->has_value() ? "<ok " + a->value() + ">" : a->error();
    }

    GtkWindow* make_window() {
        // The window is stored in the fixture, so later calls carry it as the calling window and
        // dialogs can be checked as transient for it.
        window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_default_size(window, 320, 200);
        gtk_widget_show_all(GTK_WIDGET(window));
        return window;
    }

    FrameworkCommands commands;
    GtkWindow* window = nullptr;
};

TEST_F(PluginsTest, EveryFunctionThePagesUseHasAHandler) {
    // Each name here must have a handler registered by the three registration calls in SetUp.
    for (const char* name :
         {"plugin:window|is_maximized", "plugin:window|toggle_maximize", "plugin:window|internal_toggle_maximize",
          "plugin:window|start_dragging", "plugin:window|is_fullscreen", "plugin:window|set_fullscreen",
          "plugin:app|version", "plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message",
          "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"})
        EXPECT_NE(commands.find(name), nullptr) << name;
    // Not granted, so not served either.
    EXPECT_EQ(commands.find("plugin:window|set_title"), nullptr);
    EXPECT_EQ(commands.find("plugin:opener|open_path"), nullptr);
}

TEST_F(PluginsTest, RegistrationInstallsTheCompiledInPermissions) {
    // Grants depend on the window label and on the third argument. set_fullscreen is allowed for
    // "tv", and the refusal of close names the permission it would need.
    EXPECT_TRUE(commands.check("plugin:window|set_fullscreen", "tv", true));
    EXPECT_TRUE(commands.check("plugin:event|emit_to", "main", true));
    EXPECT_EQ(commands.check("plugin:window|close", "tv", true).error(),
              "plugin:window|close not allowed. Permissions associated with this command: core:window:allow-close");
    // The same event|listen is refused for the "settings" label, and for "main" when the third
    // argument is false.
    EXPECT_FALSE(commands.check("plugin:event|listen", "settings", true));
    EXPECT_FALSE(commands.check("plugin:event|listen", "main", false));
}

TEST_F(PluginsTest, OpenerRefusesAddressesOutsideItsScopeBeforeOpeningAnything) {
    // A file: URL and a javascript: URL are refused with the same message, returned synchronously,
    // so nothing was handed on to be opened.
    EXPECT_EQ(error_of("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}),
              "Not allowed to open url file:///etc/passwd");
    EXPECT_EQ(error_of("plugin:opener|open_url", {{"url", "javascript:alert(1)"}}),
              "Not allowed to open url javascript:alert(1)");
    // A missing url and a non-string url are both argument errors in the shared "invalid args
    // `key` for command `name`" format.
    EXPECT_EQ(error_of("plugin:opener|open_url", nlohmann::json::object()),
              "invalid args `url` for command `open_url`: command open_url missing required key url");
    EXPECT_EQ(error_of("plugin:opener|open_url", {{"url", 5}}),
              "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string");
    // The same scope guards links that ask for a new window.
    ASSERT_TRUE(commands.link_opener());
    // The callable returned by link_opener applies the same refusal and message to a file:
    // address.
    EXPECT_EQ(commands.link_opener()("file:///home").error(), "Not allowed to open url file:///home");
}

TEST_F(PluginsTest, RevealNamesWhatIsWrongWithThePath) {
    // A nonexistent absolute path gives the OS error text for errno 2, while a relative path is
    // refused before any lookup, as not absolute.
    EXPECT_EQ(error_of("plugin:opener|reveal_item_in_dir", {{"path", "/nonexistent-morrowfell/x.jpg"}}),
              "No such file or directory (os error 2)");
    EXPECT_EQ(error_of("plugin:opener|reveal_item_in_dir", {{"path", "photos/x.jpg"}}),
              "not an absolute path: photos/x.jpg");
    // Either `path` or a non-empty `paths` list is expected: an empty list and a missing key are
    // both argument errors.
    EXPECT_EQ(error_of("plugin:opener|reveal_item_in_dir", {{"paths", nlohmann::json::array()}}),
              "invalid args `paths` for command `reveal_item_in_dir`: expected a non-empty list of paths");
    EXPECT_EQ(error_of("plugin:opener|reveal_item_in_dir", nlohmann::json::object()),
              "invalid args `path` for command `reveal_item_in_dir`: command reveal_item_in_dir missing required key "
              "path");
}

TEST_F(PluginsTest, DialogArgumentErrorsComeBeforeAnyDialog) {
    struct Case {
        const char* command;
        nlohmann::json args;
        const char* error;
    };
    // Every case must fail synchronously through error_of; a handler that opened a dialog before
    // checking its arguments would leave no immediate answer and show "<no answer>".
    const Case cases[] = {
        {"plugin:dialog|open",
         {{"options", "folder"}},
         "invalid args `options` for command `open`: invalid type: string \"folder\", expected a map"},
        {"plugin:dialog|open",
         {{"options", {{"directory", "yes"}}}},
         "invalid args `directory` for command `open`: invalid type: string \"yes\", expected a boolean"},
        {"plugin:dialog|save",
         {{"options", {{"defaultPath", 3}}}},
         "invalid args `defaultPath` for command `save`: invalid type: integer `3`, expected a string"},
        {"plugin:dialog|save",
         {{"options", {{"filters", {{{"name", "CSV"}, {"extensions", "csv"}}}}}}},
         "invalid args `options` for command `save`: invalid type: map, expected a list of {name, extensions} "
         "filters"},
        {"plugin:dialog|message", nlohmann::json::object(),
         "invalid args `message` for command `message`: command message missing required key message"},
        {"plugin:dialog|message",
         {{"message", "hello"}, {"kind", "fatal"}},
         "invalid args `kind` for command `message`: invalid value: string \"fatal\", expected info, warning or "
         "error"},
    };
    // The args are dumped on failure to tell apart cases that share a command.
    for (const Case& c : cases) EXPECT_EQ(error_of(c.command, c.args), c.error) << c.command << " " << c.args.dump();
}

TEST_F(PluginsTest, WindowFunctionsActOnTheCallingWindowOnly) {
    // The fixture's window is still null here, so even the label "main" is not found.
    EXPECT_EQ(error_of("plugin:window|is_maximized", nlohmann::json::object()), "window main not found");
    make_window();
    // Answers are JSON text: "false" for a boolean result and "null" for commands that return
    // nothing.
    EXPECT_EQ(call("plugin:window|is_maximized", {{"label", "main"}}), Answer("false"));
    // With no label argument, is_fullscreen acts on the calling window.
    EXPECT_EQ(call("plugin:window|is_fullscreen", nlohmann::json::object()), Answer("false"));
    EXPECT_EQ(call("plugin:window|internal_toggle_maximize", {{"label", "main"}}), Answer("null"));
    EXPECT_EQ(call("plugin:window|start_dragging", {{"label", "main"}}), Answer("null"));
    // Naming a label other than the caller's is refused, and the message names both the requested
    // and the calling label.
    EXPECT_EQ(error_of("plugin:window|toggle_maximize", {{"label", "tv"}}), "window tv is not the calling window main");
    // set_fullscreen needs `value` as a boolean; a label alone is reported as a missing key and a
    // string as the wrong type.
    EXPECT_EQ(error_of("plugin:window|set_fullscreen", {{"label", "main"}}),
              "invalid args `value` for command `set_fullscreen`: command set_fullscreen missing required key value");
    EXPECT_EQ(error_of("plugin:window|set_fullscreen", {{"value", "yes"}}),
              "invalid args `value` for command `set_fullscreen`: invalid type: string \"yes\", expected a boolean");
}

// A real WebKit view gets the registered web view hooks, then its page raises an alert and two
// confirms. Each must appear as a native message dialog, transient for the window, and the
// responses given must come back as the confirm results.
TEST_F(PluginsTest, PageAlertAndConfirmBecomeNativeDialogsAndTheAnswerReachesThePage) {
    make_window();
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(GTK_WIDGET(window));
    // Every hook gets the label, window and view before the page is loaded, so the first alert
    // already goes through them.
    for (const auto& hook : commands.web_view_hooks()) hook("main", window, view);
    // The dialogs run from a zero-delay timer, which fires after the page has loaded.
    webkit_web_view_load_html(view,
                              "<script>setTimeout(() => {"
                              "  alert('Saved');"
                              "  const first = confirm('Delete the photo?');"
                              "  const second = confirm('Really?');"
                              "  document.title = [first, second].join(' ');"
                              "}, 0);</script>",
                              "about:blank");

    // The steps are in the order the page raises its dialogs: OK to the alert and the first
    // confirm, CANCEL to the second, so first=true and second=false.
    const struct {
        const char* text;
        gint response;
    } steps[] = {{"Saved", GTK_RESPONSE_OK}, {"Delete the photo?", GTK_RESPONSE_OK}, {"Really?", GTK_RESPONSE_CANCEL}};
    for (const auto& step : steps) {
        GtkMessageDialog* dialog = nullptr;
        // Matching on the step's text keeps a step from answering the previous step's dialog while
        // that one is still shown.
        ASSERT_TRUE(pump_until([&] {
            dialog = shown_message_dialog();
            return dialog != nullptr && dialog_text(dialog) == step.text;
        })) << "no native dialog saying "
            << step.text;
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window);
        // Answering lets the page's blocked alert or confirm return, so the next dialog can
        // appear.
        gtk_dialog_response(GTK_DIALOG(dialog), step.response);
    }
    // The page joins the two confirm results with a space, giving "true false" for OK then CANCEL.
    ASSERT_TRUE(pump_until([&] {
        const char* title = webkit_web_view_get_title(view);
        return title != nullptr && std::string(title) == "true false";
    })) << "the page did not get the answers";
    // Once every dialog has been answered, no message dialog may be left visible.
    EXPECT_EQ(shown_message_dialog(), nullptr);
}

// The save chooser on screen (the in-process one GTK falls back to without a portal).
GtkFileChooser* shown_chooser() {
    // Returns null when no file chooser dialog is visible, so callers can poll for it or check
    // that it closed.
    GtkWidget* found = shown_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
    return found != nullptr ? GTK_FILE_CHOOSER(found) : nullptr;
}

// What a press on the chooser's Save button does.
void press_save(GtkFileChooser* chooser) {
    // Clicks the widget tied to GTK_RESPONSE_ACCEPT, as a user's press would, instead of emitting
    // the response directly.
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT)));
}

// Handles what is pending (a chooser just shown ignores Save until it has).
void settle() {
    // Dispatches everything pending without blocking and returns as soon as an iteration
    // dispatches nothing.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Gives the JSON string literal of the text, with quotes and escapes, which is how a path answer
// is encoded.
std::string json_text(const std::string& text) { return nlohmann::json(text).dump(); }

// Each case opens the save chooser in the scratch folder, types a name, presses Save and may
// answer a replace question. The answer must be the saved path as a JSON string, or "null" when
// cancelled.
TEST_F(PluginsTest, SaveDialogCompletesTheExtensionAndAsksBeforeReplacingTheFinalName) {
    make_window();
    mf::test::ScratchFolder folder;
    // taken.csv and the extensionless "plain" already exist, so saving to either final name must
    // raise the replace question.
    folder.write("taken.csv", "old");
    folder.write("plain", "old");
    // A single filter named CSV with the extension csv. With it, a name with no extension gains
    // ".csv" ("liste" becomes "liste.csv", ".hidden" becomes ".hidden.csv"), while "liste.txt"
    // keeps its own extension.
    const nlohmann::json csv = nlohmann::json::array({{{"name", "CSV"}, {"extensions", {"csv"}}}});
    enum class Question { none, replace, cancel };
    const struct {
        const char* typed;
        bool filtered;
        Question question;  // what the replace question, if asked, is answered
        const char* saved;  // the answer's file name; null when cancelled
    } cases[] = {
        {"liste", true, Question::none, "liste.csv"},
        {"liste.csv", true, Question::none, "liste.csv"},
        {"liste.txt", true, Question::none, "liste.txt"},
        {".hidden", true, Question::none, ".hidden.csv"},
        {"notes", false, Question::none, "notes"},
        {"taken", true, Question::replace, "taken.csv"},
        {"taken.csv", true, Question::replace, "taken.csv"},
        // Only the final name counts: "plain" exists, "plain.csv" does not.
        {"plain", true, Question::none, "plain.csv"},
        {"plain", false, Question::replace, "plain"},
        {"taken", true, Question::cancel, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed ") + c.typed + (c.filtered ? " with the CSV filter" : ""));
        // defaultPath points at a file "start" inside the scratch folder, which this test never
        // writes.
        nlohmann::json options = {{"title", "Save the list"}, {"defaultPath", folder.file("start")}};
        if (c.filtered) options["filters"] = csv;
        // start, not call, is used because the answer arrives only after the chooser closes.
        auto answer = start("plugin:dialog|save", {{"options", options}});
        GtkFileChooser* chooser = nullptr;
        ASSERT_TRUE(pump_until([&] { return (chooser = shown_chooser()) != nullptr; })) << "no save chooser";
        settle();
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)), window);
        // Sets the name as if the user had typed it.
        gtk_file_chooser_set_current_name(chooser, c.typed);
        press_save(chooser);

        if (c.question != Question::none) {
            GtkMessageDialog* question = nullptr;
            ASSERT_TRUE(pump_until([&] { return (question = shown_message_dialog()) != nullptr; })) << "no question";
            // A cancelled case has no saved name, so the expected final name is rebuilt from the
            // typed one, e.g. "taken" becomes "taken.csv".
            const std::string final_name = c.saved != nullptr ? c.saved : std::string(c.typed) + ".csv";
            EXPECT_NE(dialog_text(question).find(final_name), std::string::npos) << dialog_text(question);
            EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(question)), window);
            // An answer already present here would mean the save was resolved without waiting for
            // the replace question.
            EXPECT_FALSE(answer->has_value()) << "answered before the question";
            gtk_dialog_response(GTK_DIALOG(question),
                                c.question == Question::replace ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
            if (c.question == Question::cancel) {
                // The chooser comes back with the final name; closing it then cancels the save.
                ASSERT_TRUE(pump_until([&] { return (chooser = shown_chooser()) != nullptr; })) << "no chooser again";
                settle();
                // gtk_file_chooser_get_current_name returns a newly allocated string, freed after
                // the check.
                gchar* name = gtk_file_chooser_get_current_name(chooser);
                EXPECT_STREQ(name, final_name.c_str());
                g_free(name);
                EXPECT_FALSE(answer->has_value());
                gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            }
        }
        ASSERT_TRUE(pump_until([&] { return answer->has_value(); })) << "no answer";
        // A saved case answers with the full path in the scratch folder, encoded as JSON; a
        // cancelled one answers "null".
        EXPECT_EQ(*answer, Answer(c.saved != nullptr ? json_text(folder.file(c.saved)) : "null"));
        // Every case waits until the chooser and any question have closed, so the next case's poll
        // cannot find this case's windows.
        EXPECT_TRUE(pump_until([] { return shown_chooser() == nullptr && shown_message_dialog() == nullptr; }));
    }
    EXPECT_EQ(folder.read("taken.csv"), "old") << "the chooser itself writes nothing";
}

// Three filters: "csv" matches that whole extension in any letter case, "c?v" is matched literally
// rather than as a wildcard, and "*" matches every name, dot files included.
TEST_F(PluginsTest, SaveDialogFiltersMatchTheirExtensionInAnyCaseAndTakeItLiterally) {
    make_window();
    const nlohmann::json filters = nlohmann::json::array({{{"name", "CSV"}, {"extensions", {"csv"}}},
                                                          {{"name", "Odd"}, {"extensions", {"c?v"}}},
                                                          {{"name", "All"}, {"extensions", {"*"}}}});
    auto answer = start("plugin:dialog|save", {{"options", {{"filters", filters}}}});
    GtkFileChooser* chooser = nullptr;
    ASSERT_TRUE(pump_until([&] { return (chooser = shown_chooser()) != nullptr; })) << "no save chooser";
    // The returned list is newly allocated but its filters are not referenced, so only the list is
    // freed.
    GSList* added = gtk_file_chooser_list_filters(chooser);
    std::vector<GtkFileFilter*> shown;
    for (GSList* f = added; f != nullptr; f = f->next) shown.push_back(GTK_FILE_FILTER(f->data));
    g_slist_free(added);
    // Asserted so that the indexes 0 to 2 below are valid; the cases rely on the filters being
    // listed in the order they were given.
    ASSERT_EQ(shown.size(), 3U);

    const struct {
        std::size_t filter;
        const char* name;
        bool matches;
    } cases[] = {
        {0, "list.csv", true},  {0, "LIST.CSV", true}, {0, "list.Csv", true}, {0, "list.csvx", false},
        {0, "list.txt", false}, {0, "csv", false},     {1, "a.c?v", true},    {1, "a.C?V", true},
        {1, "a.csv", false},    {2, "anything", true}, {2, ".hidden", true},
    };
    for (const auto& c : cases) {
        // The info is zero-initialised and carries only a display name, so each filter is tested
        // on the name alone.
        GtkFileFilterInfo info{};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = c.name;
        // Case examples: "list.csvx" and a bare "csv" fail filter 0, and "a.csv" fails filter 1
        // because its "?" must appear as is.
        EXPECT_EQ(gtk_file_filter_filter(shown[c.filter], &info) != FALSE, c.matches)
            << gtk_file_filter_get_name(shown[c.filter]) << " on " << c.name;
    }
    // Cancelling the chooser must answer "null".
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(pump_until([&] { return answer->has_value(); })) << "no answer";
    EXPECT_EQ(*answer, Answer("null"));
}

TEST_F(PluginsTest, AppVersionIsTheConfiguredOne) {
    // The version answer is the configured version string, encoded as JSON.
    EXPECT_EQ(call("plugin:app|version", nlohmann::json::object()),
              Answer(nlohmann::json(mf::test::configured_version()).dump()));
    EXPECT_EQ(call("plugin:app|name", nlohmann::json::object()), Answer("\"Morrowfell\""));
}

}  // namespace
