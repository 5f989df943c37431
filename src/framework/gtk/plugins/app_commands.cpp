// The app family: what the configuration says about the product.

#include "base/json_write.hpp"
#include "framework/app_config.hpp"
#include "framework/gtk/plugins/plugin_args.hpp"

namespace mf::fw::gtk::plugins {

// Each of the three calls ignores its arguments and answers with one field of app_config() written
// as a JSON string: version, product_name or identifier. The config is read afresh on every call.
void register_app_commands(FrameworkCommands& commands) {
    commands.add("plugin:app|version", [](FrameworkCall& call) { call.resolve(json_string(app_config().version)); });
    commands.add("plugin:app|name", [](FrameworkCall& call) { call.resolve(json_string(app_config().product_name)); });
    commands.add("plugin:app|identifier",
                 [](FrameworkCall& call) { call.resolve(json_string(app_config().identifier)); });
}

}  // namespace mf::fw::gtk::plugins
