/*
 * Implements the argument readers. Every reader here reaches the payload through arg_lookup.
 * arg_required turns an absent key into the missing-key error, and the typed readers build on
 * arg_required or, for the optional ones, on arg_lookup. Each error is built by arg_error, so it
 * names the command and the key.
 */
#include "framework/command_args.hpp"

#include "base/json_describe.hpp"

namespace mf::fw {

// Example: command "open_folder", key "path" and reason "r" give "invalid args `path` for command
// `open_folder`: r".
std::string arg_error(std::string_view command, std::string_view key, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key);
    text.append("` for command `");
    text.append(command);
    text.append("`: ");
    text.append(reason);
    return text;
}

ArgResult<const nlohmann::json*> arg_lookup(const ArgSource& src, std::string_view key) {
    // Checked before the object test, so a bytes payload fails even for a key that would be
    // absent.
    if (src.bytes_payload) {
        return std::unexpected(arg_error(src.command, key,
                                         "command " + std::string(src.command) + " expected a value for key " +
                                             std::string(key) + " but the IPC call used a bytes payload"));
    }
    // A payload that is not an object (an array, a string, null) reads as every key absent rather
    // than as an error; arg_required then reports the key missing.
    if (!src.payload.is_object()) return nullptr;
    auto it = src.payload.find(key);
    if (it == src.payload.end()) return nullptr;
    return &*it;
}

ArgResult<const nlohmann::json*> arg_required(const ArgSource& src, std::string_view key) {
    auto value = arg_lookup(src, key);
    // Only an absent key is refused; a key holding JSON null passes on as a non-null pointer, and
    // the typed readers then reject it as the wrong type.
    if (value && *value == nullptr) {
        return std::unexpected(arg_error(
            src.command, key, "command " + std::string(src.command) + " missing required key " + std::string(key)));
    }
    return value;
}

namespace {

// The value under a required key when it has the wanted JSON type.
template <class T, class Test>
ArgResult<T> typed(const ArgSource& src, std::string_view key, Test is, std::string_view wanted) {
    auto value = arg_required(src, key);
    if (!value) return std::unexpected(std::move(value.error()));
    const nlohmann::json& v = **value;
    // `is` is a pointer to a json member test such as is_string, called on the value; get<T> runs
    // only after it passes.
    if (!(v.*is)()) return std::unexpected(arg_error(src.command, key, invalid_type(describe_found(v), wanted)));
    return v.get<T>();
}

template <class T, class Test>
ArgResult<std::optional<T>> optional_typed(const ArgSource& src, std::string_view key, Test is,
                                           std::string_view wanted) {
    auto value = arg_lookup(src, key);
    if (!value) return std::unexpected(std::move(value.error()));
    // Unlike the required readers, an explicit null is accepted here and reads as none.
    if (*value == nullptr || (*value)->is_null()) return std::optional<T>{};
    const nlohmann::json& v = **value;
    if (!(v.*is)()) return std::unexpected(arg_error(src.command, key, invalid_type(describe_found(v), wanted)));
    return std::optional<T>{v.get<T>()};
}

}  // namespace

ArgResult<std::string> arg_string(const ArgSource& src, std::string_view key) {
    return typed<std::string>(src, key, &nlohmann::json::is_string, "a string");
}

ArgResult<bool> arg_bool(const ArgSource& src, std::string_view key) {
    return typed<bool>(src, key, &nlohmann::json::is_boolean, "a boolean");
}

ArgResult<std::vector<std::string>> arg_strings(const ArgSource& src, std::string_view key) {
    auto value = arg_required(src, key);
    if (!value) return std::unexpected(std::move(value.error()));
    const nlohmann::json& v = **value;
    if (!v.is_array())
        return std::unexpected(arg_error(src.command, key, invalid_type(describe_found(v), "a sequence")));
    std::vector<std::string> out;
    out.reserve(v.size());
    // The first element that is not a string fails the whole argument, and the error describes
    // that element, not the array.
    for (const auto& element : v) {
        if (!element.is_string()) {
            return std::unexpected(arg_error(src.command, key, invalid_type(describe_found(element), "a string")));
        }
        out.push_back(element.get<std::string>());
    }
    return out;
}

ArgResult<std::optional<std::string>> arg_optional_string(const ArgSource& src, std::string_view key) {
    return optional_typed<std::string>(src, key, &nlohmann::json::is_string, "a string");
}

ArgResult<std::optional<bool>> arg_optional_bool(const ArgSource& src, std::string_view key) {
    return optional_typed<bool>(src, key, &nlohmann::json::is_boolean, "a boolean");
}

}  // namespace mf::fw
