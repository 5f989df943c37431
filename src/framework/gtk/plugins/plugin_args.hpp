#pragma once
// Reading the arguments of a framework or plugin call, with the same error
// texts as the application's commands: "invalid args `<key>` for command
// `<command>`: <reason>".

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/gtk/framework_commands.hpp"

namespace mf::fw::gtk::plugins {

// "plugin:window|set_fullscreen" -> "set_fullscreen".
std::string_view short_name(std::string_view full_name);

std::string arg_error(std::string_view command, std::string_view key, std::string_view reason);

// Absent or null keys read as none; other types are an error.
std::expected<std::optional<std::string>, std::string> optional_string(const nlohmann::json& obj,
                                                                       std::string_view key,
                                                                       std::string_view command);
std::expected<std::optional<bool>, std::string> optional_bool(const nlohmann::json& obj, std::string_view key,
                                                              std::string_view command);
std::expected<std::string, std::string> required_string(const nlohmann::json& obj, std::string_view key,
                                                        std::string_view command);
std::expected<bool, std::string> required_bool(const nlohmann::json& obj, std::string_view key,
                                               std::string_view command);

// A call meant for another window than the calling one is refused: window
// functions act on the calling window only.
std::expected<void, std::string> check_target_label(const FrameworkCall& call);

// Answers.
std::string json_bool(bool b);

// Registration of the framework's own families (core_plugins.cpp calls them).
void register_window_commands(FrameworkCommands& commands);
void register_app_commands(FrameworkCommands& commands);

}  // namespace mf::fw::gtk::plugins
