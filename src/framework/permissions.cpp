/*
 * Turns the capability JSON compiled into the program into a permission table, then answers
 * whether a page may call a framework or plugin command and whether the opener may open an
 * address. parse_capability checks the JSON. resolve_capabilities passes each permission
 * identifier to apply, which finds a catalogue by its prefix and records full command names
 * ("plugin:<family>|<command>") as allowed or denied for the capability's windows. app_permissions
 * builds the table once, on first use, and calls fatal if it does not resolve. check_command looks
 * at denied before allowed, and check_opener_url matches addresses against the opener's '*'
 * patterns.
 */
#include "framework/permissions.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include <nlohmann/json.hpp>

#include "base/fatal.hpp"

namespace mf::fw {

namespace {

// The capability file, embedded at build time (cmake/capability.cmake).
constexpr std::string_view kCompiledCapability =
#include "mf_capability_json.inc"
    ;

// One permission catalogue: for every command it knows an "allow-" and a
// "deny-" permission named after it (underscores become hyphens), plus its
// default set. A catalogue holds only commands that are implemented or that
// a default set grants (the README lists those granted and not implemented).
struct Catalogue {
    std::string_view prefix;  // permission identifiers: "<prefix>:allow-set-title"
    std::string_view family;  // full command names: "plugin:<family>|set_title"
    // The commands that "allow-" and "deny-" identifiers may name, and the subset that the
    // catalogue's "default" identifier grants.
    std::span<const std::string_view> commands;
    std::span<const std::string_view> defaults;
};

// This list fills both the commands and the defaults of "core:app", so no app command outside it
// can be allowed or denied one at a time.
constexpr std::string_view kAppDefaults[] = {
    "version",           "name",
    "framework_version", "identifier",
    "bundle_type",       "register_listener",
    "remove_listener",   "supports_multiple_windows",
};

constexpr std::string_view kEventCommands[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view kImageCommands[] = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::string_view kMenuCommands[] = {
    "new",
    "append",
    "prepend",
    "insert",
    "remove",
    "remove_at",
    "items",
    "get",
    "popup",
    "create_default",
    "set_as_app_menu",
    "set_as_window_menu",
    "text",
    "set_text",
    "is_enabled",
    "set_enabled",
    "set_accelerator",
    "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp",
    "is_checked",
    "set_checked",
    "set_icon",
};

constexpr std::string_view kPathCommands[] = {
    "resolve_directory", "resolve_external_bin", "resolve", "normalize", "join", "dirname", "extname",
    "basename",          "is_absolute",
};

constexpr std::string_view kResourcesCommands[] = {"close"};

constexpr std::string_view kTrayCommands[] = {
    "new",
    "get_by_id",
    "remove_by_id",
    "set_icon",
    "set_menu",
    "set_tooltip",
    "set_title",
    "set_visible",
    "set_temp_dir_path",
    "set_icon_as_template",
    "set_icon_with_as_template",
    "set_show_menu_on_left_click",
    "set_show_menu_on_right_click",
    "show_menu",
    "set_id",
    "rect",
};

// Like the app list, this is both the command list and the default set of "core:webview".
constexpr std::string_view kWebviewDefaults[] = {
    "get_all_webviews",
    "webview_position",
    "webview_size",
    "internal_toggle_devtools",
};

constexpr std::string_view kWindowDefaults[] = {
    "get_all_windows",    "scale_factor",
    "inner_position",     "outer_position",
    "inner_size",         "outer_size",
    "is_fullscreen",      "is_minimized",
    "is_maximized",       "is_focused",
    "is_decorated",       "is_resizable",
    "is_maximizable",     "is_minimizable",
    "is_closable",        "is_visible",
    "is_enabled",         "title",
    "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors",
    "cursor_position",    "theme",
    "is_always_on_top",   "activity_name",
    "scene_identifier",   "internal_toggle_maximize",
};
// What changes a window: only what is implemented.
constexpr std::string_view kWindowChanges[] = {"set_fullscreen", "start_dragging", "toggle_maximize"};

// The list `a` followed by the list `b`.
template <std::size_t A, std::size_t B>
constexpr std::array<std::string_view, A + B> joined(const std::string_view (&a)[A], const std::string_view (&b)[B]) {
    std::array<std::string_view, A + B> out{};
    std::copy(std::begin(a), std::end(a), out.begin());
    // The second list starts right after the first. For kWindowCommands, the 28 queries fill slots
    // 0 to 27 and the 3 changes fill slots 28 to 30.
    std::copy(std::begin(b), std::end(b), out.begin() + A);
    return out;
}

// The queries of the default set, then the changes.
constexpr auto kWindowCommands = joined(kWindowDefaults, kWindowChanges);

constexpr std::string_view kDialogDefaults[] = {"message", "save", "open"};

constexpr std::string_view kOpenerDefaults[] = {"open_url", "reveal_item_in_dir"};

// The opener's scope-only permission and the addresses it lets through.
constexpr std::string_view kOpenerDefaultUrls = "opener:allow-default-urls";
constexpr std::string_view kDefaultUrls[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// In the order "core:default" expands them.
const Catalogue kCatalogues[] = {
    {"core:path", "path", kPathCommands, kPathCommands},
    {"core:event", "event", kEventCommands, kEventCommands},
    {"core:window", "window", kWindowCommands, kWindowDefaults},
    {"core:webview", "webview", kWebviewDefaults, kWebviewDefaults},
    {"core:app", "app", kAppDefaults, kAppDefaults},
    {"core:image", "image", kImageCommands, kImageCommands},
    {"core:resources", "resources", kResourcesCommands, kResourcesCommands},
    {"core:menu", "menu", kMenuCommands, kMenuCommands},
    {"core:tray", "tray", kTrayCommands, kTrayCommands},
    {"dialog", "dialog", kDialogDefaults, kDialogDefaults},
    {"opener", "opener", kOpenerDefaults, kOpenerDefaults},
};
// The first nine entries, core:path through core:tray, are what "core:default" grants, and dialog
// and opener stay out of it. Reordering kCatalogues therefore changes that set.
constexpr std::size_t kCoreCatalogues = 9;

// For example, ("window", "set_title") gives "plugin:window|set_title".
std::string full_name(std::string_view family, std::string_view command) {
    std::string out = "plugin:";
    out += family;
    out += '|';
    out += command;
    return out;
}

// For example, "set_as_app_menu" gives "set-as-app-menu". This is the form used in
// "allow-"/"deny-" identifiers.
std::string hyphenated(std::string_view command) {
    std::string out(command);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

// Linear scan that returns the first catalogue with this prefix, or nullptr. The prefixes in
// kCatalogues are distinct.
const Catalogue* catalogue_by_prefix(std::string_view prefix) {
    for (const Catalogue& c : kCatalogues)
        if (c.prefix == prefix) return &c;
    return nullptr;
}

// The same scan by family name, which is also distinct per catalogue.
const Catalogue* catalogue_by_family(std::string_view family) {
    for (const Catalogue& c : kCatalogues)
        if (c.family == family) return &c;
    return nullptr;
}

// operator[] creates an empty entry when the name is new. The capability's windows are then merged
// in without duplicates, so a command granted by several capabilities covers the union of their
// windows.
void grant(std::map<std::string, CommandGrant, std::less<>>& into, std::string name, const Capability& cap) {
    CommandGrant& g = into[std::move(name)];
    for (const std::string& w : cap.windows)
        if (std::find(g.windows.begin(), g.windows.end(), w) == g.windows.end()) g.windows.push_back(w);
}

// Identifier forms, checked in this order: "core:default", the opener's URL scope,
// "<prefix>:default", "<prefix>:allow-<cmd>" and "<prefix>:deny-<cmd>". Anything else gives the
// "not found" error.
std::expected<void, std::string> apply(PermissionTable& table, const Capability& cap, std::string_view id) {
    // Only command grants are made here; the opener's URL scope is not touched.
    if (id == "core:default") {
        for (std::size_t i = 0; i < kCoreCatalogues; ++i)
            for (std::string_view cmd : kCatalogues[i].defaults)
                grant(table.allowed, full_name(kCatalogues[i].family, cmd), cap);
        return {};
    }
    // This identifier names no command, so it is handled before the prefix split. Its patterns are
    // added once each and belong to no window.
    if (id == kOpenerDefaultUrls) {
        for (std::string_view url : kDefaultUrls)
            if (std::find(table.opener_urls.begin(), table.opener_urls.end(), url) == table.opener_urls.end())
                table.opener_urls.emplace_back(url);
        return {};
    }

    // The last colon separates prefix from name. "core:window:allow-set-title" gives "core:window"
    // and "allow-set-title", and "dialog:allow-open" gives "dialog" and "allow-open".
    const auto colon = id.rfind(':');
    if (colon == std::string_view::npos) return std::unexpected("Permission " + std::string(id) + " not found");
    const Catalogue* cat = catalogue_by_prefix(id.substr(0, colon));
    const std::string_view name = id.substr(colon + 1);
    if (cat == nullptr) return std::unexpected("Permission " + std::string(id) + " not found");

    // For the opener, its default set also brings in the default URL scope, through the recursive
    // call below.
    if (name == "default") {
        for (std::string_view cmd : cat->defaults) grant(table.allowed, full_name(cat->family, cmd), cap);
        if (cat->family == "opener") return apply(table, cap, kOpenerDefaultUrls);
        return {};
    }
    // Each command's hyphenated form is tried as "allow-…" and "deny-…". For example,
    // "core:tray:deny-set-title" lands in denied under "plugin:tray|set_title".
    for (std::string_view cmd : cat->commands) {
        const std::string suffix = hyphenated(cmd);
        if (name == "allow-" + suffix) {
            grant(table.allowed, full_name(cat->family, cmd), cap);
            return {};
        }
        if (name == "deny-" + suffix) {
            grant(table.denied, full_name(cat->family, cmd), cap);
            return {};
        }
    }
    return std::unexpected("Permission " + std::string(id) + " not found");
}

// "plugin:window|set_title" -> "core:window:allow-set-title".
std::string permission_of(std::string_view command) {
    // The result is empty unless the command has the form "plugin:<family>|…" with a known family.
    // The command is not checked against the catalogue's list.
    constexpr std::string_view kPlugin = "plugin:";
    if (!command.starts_with(kPlugin)) return {};
    const auto bar = command.find('|');
    if (bar == std::string_view::npos) return {};
    // The family is the text between "plugin:" and the first '|'.
    const Catalogue* cat = catalogue_by_family(command.substr(kPlugin.size(), bar - kPlugin.size()));
    if (cat == nullptr) return {};
    return std::string(cat->prefix) + ":allow-" + hyphenated(command.substr(bar + 1));
}

// For example, "plugin:window|set_title not allowed. Permissions associated with this command:
// core:window:allow-set-title". The hint is left off when permission_of finds no catalogue.
std::string not_allowed(std::string_view command) {
    std::string text(command);
    text += " not allowed.";
    if (std::string perm = permission_of(command); !perm.empty()) {
        text += " Permissions associated with this command: ";
        text += perm;
    }
    return text;
}

// A page that is not on the app's own origin is never covered. Otherwise the label must equal one
// listed window exactly, because parse_capability refuses patterns.
bool covers(const CommandGrant& g, std::string_view label, bool own_origin) {
    if (!own_origin) return false;
    return std::find(g.windows.begin(), g.windows.end(), label) != g.windows.end();
}

}  // namespace

// "identifier" is optional. "local" may be missing or true. Any "remote" key is refused. "windows"
// and "permissions" must both be present as lists of strings.
std::expected<Capability, std::string> parse_capability(std::string_view json_text) {
    nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    // Parsing never throws here: text that is not JSON comes back discarded.
    if (doc.is_discarded() || !doc.is_object()) return std::unexpected("capability: not a JSON object");

    Capability cap;
    if (auto it = doc.find("identifier"); it != doc.end()) {
        if (!it->is_string()) return std::unexpected("capability: identifier must be a string");
        cap.identifier = it->get<std::string>();
    }
    if (auto it = doc.find("local"); it != doc.end()) {
        // A false or non-boolean "local" is refused.
        if (!it->is_boolean() || !it->get<bool>())
            return std::unexpected("capability: only the application's own pages can be granted (local: true)");
    }
    if (doc.contains("remote")) return std::unexpected("capability: remote pages are never granted anything");

    // A missing key is an error, not an empty list; an empty array is accepted.
    auto read_list = [&](const char* key, std::vector<std::string>& into) -> std::expected<void, std::string> {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_array())
            return std::unexpected(std::string("capability: ") + key + " must be a list of strings");
        for (const auto& v : *it) {
            if (!v.is_string())
                return std::unexpected(std::string("capability: ") + key + " must be a list of strings");
            into.push_back(v.get<std::string>());
        }
        return {};
    };
    if (auto r = read_list("windows", cap.windows); !r) return std::unexpected(r.error());
    if (auto r = read_list("permissions", cap.permissions); !r) return std::unexpected(r.error());
    // Wildcard-looking labels are refused because covers compares labels as plain text.
    for (const std::string& w : cap.windows)
        if (w.find_first_of("*?[") != std::string::npos)
            return std::unexpected("capability: window " + w + " must be an exact label");
    return cap;
}

// Capabilities and their identifiers are applied in order. The first unknown identifier ends the
// call with its error, and repeated identifiers add nothing new.
std::expected<PermissionTable, std::string> resolve_capabilities(const std::vector<Capability>& caps) {
    PermissionTable table;
    for (const Capability& cap : caps)
        for (const std::string& id : cap.permissions)
            if (auto r = apply(table, cap, id); !r) return std::unexpected(r.error());
    return table;
}

// The function-local static is built once, even with concurrent first callers. A parse or resolve
// failure goes to fatal instead of returning.
const PermissionTable& app_permissions() {
    static const PermissionTable table = [] {
        auto cap = parse_capability(kCompiledCapability);
        if (!cap) fatal(cap.error());
        auto resolved = resolve_capabilities({*cap});
        if (!resolved) fatal("capability: " + resolved.error());
        return std::move(*resolved);
    }();
    return table;
}

// A deny blocks only when it covers this label. If the command is denied for "settings" and
// allowed for "main", a call from "main" still passes. Then an allow covering the label is
// required.
std::expected<void, std::string> check_command(const PermissionTable& table, std::string_view command,
                                               std::string_view label, bool own_origin) {
    if (auto d = table.denied.find(command); d != table.denied.end() && covers(d->second, label, own_origin))
        return std::unexpected(not_allowed(command));
    auto a = table.allowed.find(command);
    if (a == table.allowed.end() || !covers(a->second, label, own_origin)) return std::unexpected(not_allowed(command));
    return {};
}

std::expected<void, std::string> check_command(std::string_view command, std::string_view label, bool own_origin) {
    return check_command(app_permissions(), command, label, own_origin);
}

// The first matching pattern is enough, and an empty pattern list refuses every address. Matching
// is case-sensitive.
std::expected<void, std::string> check_opener_url(const PermissionTable& table, std::string_view url) {
    for (const std::string& pattern : table.opener_urls)
        if (glob_match(pattern, url)) return {};
    return std::unexpected("Not allowed to open url " + std::string(url));
}

std::expected<void, std::string> check_opener_url(std::string_view url) {
    return check_opener_url(app_permissions(), url);
}

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matching with one backtrack point: linear in practice, no recursion.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    // Trace: "a*c" against "abc". First 'a' matches. At '*', star=1 and mark=1. 'c' fails against
    // 'b', so the star takes one more character (t=2). Then 'c' matches, and the match succeeds.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Only the latest '*' is retried. Each retry lets it swallow one more character of the
            // text.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace mf::fw
