/*
 * Reads the application's own command arguments: arg_monitor checks its JSON number by hand, while
 * each record reader passes the argument's JSON to fw::arg_record with the matching parser.
 */
#include "app/command_args.hpp"

#include "app/records_json.hpp"
#include "base/json_describe.hpp"

namespace mf {

ArgResult<std::optional<std::uint64_t>> arg_monitor(const ArgSource& src, std::string_view key) {
    constexpr std::string_view kWanted = "usize";
    auto value = fw::arg_lookup(src, key);
    if (!value) return std::unexpected(value.error());
    // A missing key and an explicit null both give an empty optional rather than an error.
    if (!*value || (*value)->is_null()) return std::optional<std::uint64_t>{};
    const auto& v = **value;
    if (v.is_number_unsigned()) return std::optional<std::uint64_t>{v.get<std::uint64_t>()};
    // Reached only by integers stored as signed: -3 fails as an invalid value, while a signed 7
    // converts to 7.
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n < 0) return std::unexpected(fw::arg_error(src.command, key, invalid_value(describe_found(v), kWanted)));
        return std::optional<std::uint64_t>{static_cast<std::uint64_t>(n)};
    }
    // Floats, strings and any other type fail as the wrong type, naming usize as the expected
    // kind.
    return std::unexpected(fw::arg_error(src.command, key, invalid_type(describe_found(v), kWanted)));
}

ArgResult<Session> arg_session(const ArgSource& src, std::string_view key) {
    return fw::arg_record<Session>(src, key, [](const nlohmann::json& v) { return read_session(v); });
}

ArgResult<std::vector<Item>> arg_items(const ArgSource& src, std::string_view key) {
    return fw::arg_record<std::vector<Item>>(src, key, [](const nlohmann::json& v) { return parse_items(v); });
}

ArgResult<Labels> arg_labels(const ArgSource& src, std::string_view key) {
    return fw::arg_record<Labels>(src, key, [](const nlohmann::json& v) { return read_labels(v); });
}

ArgResult<CsvText> arg_csv_text(const ArgSource& src, std::string_view key) {
    return fw::arg_record<CsvText>(src, key, [](const nlohmann::json& v) { return read_csv_text(v); });
}

}  // namespace mf
