// The framework's own families and the permission check in front of every
// framework and plugin call.

#include "framework/gtk/plugins.hpp"
#include "framework/gtk/plugins/plugin_args.hpp"
#include "framework/permissions.hpp"

namespace mf::fw::gtk {

void register_core_plugins(FrameworkCommands& commands) {
    // Resolve the compiled-in capability now: a broken one stops the start.
    const PermissionTable& table = app_permissions();
    commands.set_permission_check([&table](std::string_view command, std::string_view label, bool own_origin) {
        return check_command(table, command, label, own_origin);
    });
    plugins::register_window_commands(commands);
    plugins::register_app_commands(commands);
}

}  // namespace mf::fw::gtk
