#pragma once
// The framework and plugin calls read their arguments with the framework's
// one argument reader (framework/command_args.hpp); the errors name the
// command without its plugin prefix.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/command_args.hpp"
#include "framework/gtk/framework_commands.hpp"

namespace mf::fw::gtk::plugins {

// "plugin:window|set_fullscreen" -> "set_fullscreen".
std::string_view short_name(std::string_view full_name);

// The call's arguments, or an object inside them, as the reader sees them.
// Valid while `call` and `payload` are.
ArgSource arg_source(const FrameworkCall& call, const nlohmann::json& payload);
inline ArgSource arg_source(const FrameworkCall& call) { return arg_source(call, call.args); }

// A call meant for another window than the calling one is refused: window
// functions act on the calling window only.
std::expected<void, std::string> check_target_label(const FrameworkCall& call);

// Answers.
std::string json_bool(bool b);

// Registration of the framework's own families (core_plugins.cpp calls them).
void register_window_commands(FrameworkCommands& commands);
void register_app_commands(FrameworkCommands& commands);

}  // namespace mf::fw::gtk::plugins
