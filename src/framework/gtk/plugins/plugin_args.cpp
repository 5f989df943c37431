/*
 * Helpers shared by the plugin commands: error messages name a command without its plugin prefix,
 * arguments are read through an ArgSource, and a call naming another window than the caller is
 * refused.
 */
#include "framework/gtk/plugins/plugin_args.hpp"

namespace mf::fw::gtk::plugins {

std::string_view short_name(std::string_view full_name) {
    const auto bar = full_name.find('|');
    // Splits at the first bar; a name without one is returned whole.
    return bar == std::string_view::npos ? full_name : full_name.substr(bar + 1);
}

ArgSource arg_source(const FrameworkCall& call, const nlohmann::json& payload) {
    return ArgSource{short_name(call.command), payload};
}

std::expected<void, std::string> check_target_label(const FrameworkCall& call) {
    auto label = arg_optional_string(arg_source(call), "label");
    if (!label) return std::unexpected(label.error());
    // An absent label passes; only a label that is present and differs from the caller's is
    // refused.
    if (*label && **label != call.label)
        return std::unexpected("window " + **label + " is not the calling window " + call.label);
    return {};
}

std::string json_bool(bool b) { return b ? "true" : "false"; }

}  // namespace mf::fw::gtk::plugins
