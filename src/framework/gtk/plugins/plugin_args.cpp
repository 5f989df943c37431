#include "framework/gtk/plugins/plugin_args.hpp"

#include "base/json_describe.hpp"

namespace mf::fw::gtk::plugins {

std::string_view short_name(std::string_view full_name) {
    const auto bar = full_name.find('|');
    return bar == std::string_view::npos ? full_name : full_name.substr(bar + 1);
}

std::string arg_error(std::string_view command, std::string_view key, std::string_view reason) {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += short_name(command);
    text += "`: ";
    text += reason;
    return text;
}

namespace {

const nlohmann::json* lookup(const nlohmann::json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::string missing(std::string_view command, std::string_view key) {
    std::string reason = "command ";
    reason += short_name(command);
    reason += " missing required key ";
    reason += key;
    return arg_error(command, key, reason);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> optional_string(const nlohmann::json& obj,
                                                                       std::string_view key,
                                                                       std::string_view command) {
    const nlohmann::json* v = lookup(obj, key);
    if (v == nullptr || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return std::unexpected(arg_error(command, key, invalid_type(describe_found(*v), "a string")));
    return std::optional<std::string>{v->get<std::string>()};
}

std::expected<std::optional<bool>, std::string> optional_bool(const nlohmann::json& obj, std::string_view key,
                                                              std::string_view command) {
    const nlohmann::json* v = lookup(obj, key);
    if (v == nullptr || v->is_null()) return std::optional<bool>{};
    if (!v->is_boolean()) return std::unexpected(arg_error(command, key, invalid_type(describe_found(*v), "a boolean")));
    return std::optional<bool>{v->get<bool>()};
}

std::expected<std::string, std::string> required_string(const nlohmann::json& obj, std::string_view key,
                                                        std::string_view command) {
    const nlohmann::json* v = lookup(obj, key);
    if (v == nullptr) return std::unexpected(missing(command, key));
    if (!v->is_string()) return std::unexpected(arg_error(command, key, invalid_type(describe_found(*v), "a string")));
    return v->get<std::string>();
}

std::expected<bool, std::string> required_bool(const nlohmann::json& obj, std::string_view key,
                                               std::string_view command) {
    const nlohmann::json* v = lookup(obj, key);
    if (v == nullptr) return std::unexpected(missing(command, key));
    if (!v->is_boolean()) return std::unexpected(arg_error(command, key, invalid_type(describe_found(*v), "a boolean")));
    return v->get<bool>();
}

std::expected<void, std::string> check_target_label(const FrameworkCall& call) {
    auto label = optional_string(call.args, "label", call.command);
    if (!label) return std::unexpected(label.error());
    if (*label && **label != call.label)
        return std::unexpected("window " + **label + " is not the calling window " + call.label);
    return {};
}

std::string json_bool(bool b) { return b ? "true" : "false"; }

}  // namespace mf::fw::gtk::plugins
