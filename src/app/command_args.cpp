#include "app/command_args.hpp"

#include "app/records_json.hpp"
#include "base/json_describe.hpp"

namespace mf {

namespace {

std::unexpected<std::string> arg_error(const ArgSource& src, std::string_view key,
                                       std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key);
    text.append("` for command `");
    text.append(src.command);
    text.append("`: ");
    text.append(reason);
    return std::unexpected(std::move(text));
}

// The value under `key`: an error for a bytes payload, nullptr when the key is
// absent (or the payload is no object), else the value.
std::expected<const nlohmann::json*, std::string> lookup(const ArgSource& src,
                                                         std::string_view key) {
    if (src.bytes_payload) {
        return arg_error(src, key,
                         "command " + std::string(src.command) + " expected a value for key " +
                             std::string(key) + " but the IPC call used a bytes payload");
    }
    if (!src.payload.is_object()) return nullptr;
    auto it = src.payload.find(key);
    if (it == src.payload.end()) return nullptr;
    return &*it;
}

std::expected<const nlohmann::json*, std::string> required(const ArgSource& src,
                                                           std::string_view key) {
    auto value = lookup(src, key);
    if (value && !*value) {
        return arg_error(src, key,
                         "command " + std::string(src.command) + " missing required key " +
                             std::string(key));
    }
    return value;
}

// Reads a record with its reader and wraps the reader's reason.
template <class T, class Reader>
ArgResult<T> record(const ArgSource& src, std::string_view key, Reader read) {
    auto value = required(src, key);
    if (!value) return std::unexpected(value.error());
    auto out = read(**value);
    if (!out) return arg_error(src, key, out.error());
    return std::move(*out);
}

}  // namespace

ArgResult<std::string> arg_string(const ArgSource& src, std::string_view key) {
    auto value = required(src, key);
    if (!value) return std::unexpected(value.error());
    const auto& v = **value;
    if (!v.is_string()) return arg_error(src, key, invalid_type(describe_found(v), "a string"));
    return v.get<std::string>();
}

ArgResult<bool> arg_bool(const ArgSource& src, std::string_view key) {
    auto value = required(src, key);
    if (!value) return std::unexpected(value.error());
    const auto& v = **value;
    if (!v.is_boolean()) return arg_error(src, key, invalid_type(describe_found(v), "a boolean"));
    return v.get<bool>();
}

ArgResult<std::vector<std::string>> arg_strings(const ArgSource& src, std::string_view key) {
    auto value = required(src, key);
    if (!value) return std::unexpected(value.error());
    const auto& v = **value;
    if (!v.is_array()) return arg_error(src, key, invalid_type(describe_found(v), "a sequence"));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& element : v) {
        if (!element.is_string()) {
            return arg_error(src, key, invalid_type(describe_found(element), "a string"));
        }
        out.push_back(element.get<std::string>());
    }
    return out;
}

ArgResult<std::optional<std::uint64_t>> arg_monitor(const ArgSource& src, std::string_view key) {
    constexpr std::string_view kWanted = "usize";
    auto value = lookup(src, key);
    if (!value) return std::unexpected(value.error());
    if (!*value || (*value)->is_null()) return std::optional<std::uint64_t>{};
    const auto& v = **value;
    if (v.is_number_unsigned()) return std::optional<std::uint64_t>{v.get<std::uint64_t>()};
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n < 0) return arg_error(src, key, invalid_value(describe_found(v), kWanted));
        return std::optional<std::uint64_t>{static_cast<std::uint64_t>(n)};
    }
    return arg_error(src, key, invalid_type(describe_found(v), kWanted));
}

ArgResult<Session> arg_session(const ArgSource& src, std::string_view key) {
    return record<Session>(src, key, [](const nlohmann::json& v) { return read_session(v); });
}

ArgResult<std::vector<Item>> arg_items(const ArgSource& src, std::string_view key) {
    return record<std::vector<Item>>(src, key,
                                     [](const nlohmann::json& v) { return parse_items(v); });
}

ArgResult<Labels> arg_labels(const ArgSource& src, std::string_view key) {
    return record<Labels>(src, key, [](const nlohmann::json& v) { return read_labels(v); });
}

ArgResult<CsvText> arg_csv_text(const ArgSource& src, std::string_view key) {
    return record<CsvText>(src, key, [](const nlohmann::json& v) { return read_csv_text(v); });
}

}  // namespace mf
