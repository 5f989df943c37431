/*
 * Checks the app's window permission table: which framework commands each window label may call,
 * which URLs the opener may open, and how capability files are parsed and resolved into such a
 * table. The commands the front end really uses are found once, by scanning its TypeScript
 * sources, so a new call added to the pages fails here until it is granted. Most tests go through
 * the built-in table from app_permissions(). The capability tests build their own tables with
 * resolve_capabilities and hand them to the check_command and check_opener_url overloads that take
 * a table.
 */
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/permissions.hpp"
#include "support/source_tree.hpp"

namespace {

using namespace mf::fw;

// Only allow rules exist, each granted to exactly the main and tv windows, and the opener accepts
// mail, phone and web addresses and nothing else.
TEST(AppPermissions, GrantToMainAndTvOnly) {
    const PermissionTable& t = app_permissions();
    EXPECT_TRUE(t.denied.empty());
    for (const auto& [name, grant] : t.allowed) {
        EXPECT_EQ(grant.windows, (std::vector<std::string>{"main", "tv"})) << name;
    }
    EXPECT_EQ(t.opener_urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

// Every framework command the front end's sources name (its tests aside),
// from either window: the pages call them through the bridge.
std::set<std::string> commands_used_by_pages() {
    // Matches only a single-quoted literal such as 'plugin:event|listen'. The group keeps the text
    // inside the quotes, so names in double quotes, or names put together from pieces, are not
    // found.
    static const std::regex command(R"('(plugin:[a-z_-]+\|[a-z_]+)')");
    std::set<std::string> used;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mf::test::source_path("ui/src"))) {
        const std::string name = entry.path().filename().string();
        // Folders are skipped, and so is any file with ".test." anywhere in its name, such as
        // page.test.tsx, before its text is read.
        if (!entry.is_regular_file() || name.find(".test.") != std::string::npos) continue;
        if (entry.path().parent_path().filename() == "test") continue;  // the tests' fakes
        if (!name.ends_with(".ts") && !name.ends_with(".tsx")) continue;
        const std::string text = mf::test::file_text(entry.path());
        // Each match adds its first group; the set drops duplicates, so a command named in many
        // files counts once.
        for (std::sregex_iterator m(text.begin(), text.end(), command), end; m != end; ++m) used.insert((*m)[1]);
    }
    return used;
}

// Built once when the program starts, before any test runs. The recursive iterator throws if
// ui/src cannot be opened, and a throw at that point ends the program.
const std::set<std::string> kUsedByPages = commands_used_by_pages();

// The last argument true marks a call from the app's own pages;
// OtherLabelsAndForeignPagesAreGrantedNothing shows that false refuses every command.
TEST(AppPermissions, PagesInBothWindowsMayCallWhatTheyUse) {
    // The bridge's own calls are found: the list is the front end's, not empty.
    ASSERT_TRUE(kUsedByPages.contains("plugin:event|listen"));
    ASSERT_TRUE(kUsedByPages.contains("plugin:app|version"));
    for (const char* label : {"main", "tv"})
        for (const auto& cmd : kUsedByPages) EXPECT_TRUE(check_command(cmd, label, true)) << label << " " << cmd;
}

// Each refusal is checked for both windows, and its error text must contain the command string
// itself.
TEST(AppPermissions, WindowChangesAndOtherDialogsAreRefused) {
    for (const char* cmd :
         {"plugin:window|set_title", "plugin:window|close", "plugin:window|destroy", "plugin:window|create",
          "plugin:window|maximize", "plugin:window|set_size", "plugin:window|set_position", "plugin:window|hide",
          "plugin:window|set_decorations", "plugin:webview|create_webview_window", "plugin:app|app_hide",
          "plugin:app|set_app_theme", "plugin:dialog|ask", "plugin:dialog|confirm", "plugin:opener|open_path"}) {
        for (const char* label : {"main", "tv"}) {
            // r tests false on refusal, and error() holds the text.
            auto r = check_command(cmd, label, true);
            ASSERT_FALSE(r) << cmd;
            EXPECT_NE(r.error().find(cmd), std::string::npos) << r.error();
        }
    }
}

// A command with a known permission has that permission named after the fixed sentence; one with
// none, like plugin:shell|execute, ends right after "not allowed.".
TEST(AppPermissions, NotAllowedTextNamesCommandAndItsPermission) {
    EXPECT_EQ(check_command("plugin:window|set_title", "main", true).error(),
              "plugin:window|set_title not allowed. Permissions associated with this command: "
              "core:window:allow-set-title");
    EXPECT_EQ(check_command("plugin:dialog|ask", "tv", true).error(),
              "plugin:dialog|ask not allowed. Permissions associated with this command: dialog:allow-ask");
    EXPECT_EQ(check_command("plugin:shell|execute", "main", true).error(), "plugin:shell|execute not allowed.");
}

// Labels must match exactly: prefixes, suffixes, other case, a trailing space, a joined "main|tv"
// and the empty label all get nothing. A call with the flag false is refused even from main or tv.
TEST(AppPermissions, OtherLabelsAndForeignPagesAreGrantedNothing) {
    for (const char* label : {"", "mai", "main2", "Main", "tv ", "TV", "main|tv", "other"})
        for (const auto& cmd : kUsedByPages) EXPECT_FALSE(check_command(cmd, label, true)) << label << " " << cmd;
    for (const char* label : {"main", "tv"})
        for (const auto& cmd : kUsedByPages) EXPECT_FALSE(check_command(cmd, label, false)) << label << " " << cmd;
}

TEST(OpenerScope, OnlyMailPhoneAndWebAddressesOpen) {
    for (const char* ok :
         {"https://morrowfell.example/credits", "http://example.com", "https://", "mailto:a@b.lu", "tel:+352123456"})
        EXPECT_TRUE(check_opener_url(ok)) << ok;
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "", "https:example.com", " https://example.com",
          "ftp://example.com", "/home/user/photo.jpg", "app://localhost/index.html", "smb://nas/share"}) {
        auto r = check_opener_url(refused);
        ASSERT_FALSE(r) << refused;
        EXPECT_EQ(r.error(), std::string("Not allowed to open url ") + refused);
    }
}

// A star matches any run, including none, and the whole text must be covered: "abcb" fails "a*b*c"
// because no c closes it. Matching is case-sensitive, so "TEL:1" fails "tel:*", and a star in the
// text is an ordinary character.
TEST(GlobMatch, StarMatchesAnyRunOtherCharactersThemselves) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"https://*", "https://a/b?c=*", true},
        {"https://*", "https:/", false},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "abcb", false},
        {"a*b*c", "abbbc", true},
        {"*.jpg", "x.jpg.png", false},
        {"tel:*", "TEL:1", false},
        {"a**", "a", true},
    };
    for (const Case& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// The good file gives its windows back as written. The bad texts fail for different reasons: not
// JSON, not an object, no windows, windows that are not an array, a permission that is not a
// string, a "*" window, a "local" that is a string or false, or a "remote" section.
TEST(Capability, ParsesAndRejectsMalformedFiles) {
    auto cap = parse_capability(R"({"identifier":"x","windows":["main"],"permissions":["core:event:default"]})");
    ASSERT_TRUE(cap) << cap.error();
    EXPECT_EQ(cap->windows, std::vector<std::string>{"main"});

    for (const char* bad : {"", "[]", "{", R"({"permissions":[]})", R"({"windows":"main","permissions":[]})",
                            R"({"windows":["main"],"permissions":[1]})", R"({"windows":["*"],"permissions":[]})",
                            R"({"windows":["main"],"permissions":[],"local":"yes"})",
                            R"({"windows":["main"],"permissions":[],"local":false})",
                            R"({"windows":["main"],"permissions":[],"remote":{"urls":["https://*"]}})"})
        EXPECT_FALSE(parse_capability(bad)) << bad;
}

// A misspelled command, an unknown group, a bare plugin name, an empty command part and an extra
// segment all fail, and the error contains the identifier exactly as given.
TEST(Capability, UnknownPermissionIsAnErrorNamingIt) {
    for (const char* id : {"core:window:allow-set-fulscreen", "core:nothing:default", "dialog", "opener:allow-",
                           "core:window:default:extra"}) {
        Capability cap{"x", {"main"}, {id}};
        auto t = resolve_capabilities({cap});
        ASSERT_FALSE(t) << id;
        EXPECT_NE(t.error().find(id), std::string::npos) << t.error();
    }
}

TEST(Capability, KnowsOnlyWhatIsImplementedOrGrantedByDefault) {
    // Commands no handler implements and no default set grants are not in the
    // catalogue: naming them is an unknown permission, not a silent grant of
    // a call that could only fail.
    for (const char* id : {"core:window:allow-set-title", "core:window:deny-close", "core:app:allow-app-hide",
                           "core:webview:allow-create-webview-window", "dialog:allow-ask", "opener:allow-open-path"}) {
        auto t = resolve_capabilities({Capability{"x", {"main"}, {id}}});
        ASSERT_FALSE(t) << id;
        EXPECT_EQ(t.error(), "Permission " + std::string(id) + " not found");
    }
    // Each of these resolves when named alone, including a deny rule, since deny identifiers for
    // known commands are in the catalogue as well.
    for (const char* id : {"core:window:allow-set-fullscreen", "core:window:allow-is-maximized", "core:path:allow-join",
                           "core:app:allow-version", "dialog:allow-save", "opener:deny-open-url"})
        EXPECT_TRUE(resolve_capabilities({Capability{"x", {"main"}, {id}}})) << id;
}

// Both capabilities add to one table. main gets listen only from core:event:default, tv gets it
// from its own allow, and main's deny-emit leaves emit refused. tv is granted nothing beyond
// listen, so unlisten fails. No opener permission is named, so the URL list is empty and every URL
// is refused.
TEST(Capability, DenyWinsAndGrantsAddUpAcrossCapabilities) {
    Capability a{"a", {"main"}, {"core:event:default", "core:event:deny-emit"}};
    Capability b{"b", {"tv"}, {"core:event:allow-listen"}};
    auto t = resolve_capabilities({a, b});
    ASSERT_TRUE(t) << t.error();
    EXPECT_TRUE(check_command(*t, "plugin:event|listen", "tv", true));
    EXPECT_TRUE(check_command(*t, "plugin:event|listen", "main", true));
    EXPECT_FALSE(check_command(*t, "plugin:event|emit", "main", true));
    EXPECT_FALSE(check_command(*t, "plugin:event|unlisten", "tv", true));
    EXPECT_TRUE(t->opener_urls.empty());
    EXPECT_FALSE(check_opener_url(*t, "https://example.com"));
}

}  // namespace
