#pragma once
// What a page may call of the framework and its plugins. The capability in
// config/capability.json is compiled into the program and resolved against the
// permission catalogues below into a table: full command name -> the windows
// allowed to call it. The application's own commands are never checked here.

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mf::fw {

// One grant: the windows (exact labels) and the permission identifiers it lists.
struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> permissions;
};

// Grants only ever cover the application's own pages.
struct CommandGrant {
    std::vector<std::string> windows;
};

struct PermissionTable {
    // Keyed by full command name, e.g. "plugin:window|set_fullscreen".
    std::map<std::string, CommandGrant, std::less<>> allowed;
    std::map<std::string, CommandGrant, std::less<>> denied;
    // The opener's address scope: patterns where '*' matches any text.
    std::vector<std::string> opener_urls;
};

// Reads a capability file's JSON text.
std::expected<Capability, std::string> parse_capability(std::string_view json_text);

// Expands sets ("core:default", "dialog:default", ...) and single permissions
// ("core:window:allow-set-fullscreen") into the table. An unknown identifier
// is an error naming it.
std::expected<PermissionTable, std::string> resolve_capabilities(const std::vector<Capability>& caps);

// The table of the capability compiled into the program. Resolved on first
// use; a capability that does not resolve is a build defect and aborts.
const PermissionTable& app_permissions();

// May a page in window `label` (on the app's own origin or not) call the
// framework or plugin command `command` (full name)? The error is the text
// the page receives, naming the command.
std::expected<void, std::string> check_command(const PermissionTable& table, std::string_view command,
                                               std::string_view label, bool own_origin);
std::expected<void, std::string> check_command(std::string_view command, std::string_view label, bool own_origin);

// The opener's own check of an address against its scope. The error names
// the address.
std::expected<void, std::string> check_opener_url(const PermissionTable& table, std::string_view url);
std::expected<void, std::string> check_opener_url(std::string_view url);

// '*' matches any run of characters (also none); every other character itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace mf::fw
