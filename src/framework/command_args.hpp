#pragma once
// Reading a command's arguments out of its request payload: one reader for the
// application's commands and the framework's plugin commands alike. A failed
// argument's error is the whole answer text:
//     "invalid args `<key>` for command `<command>`: <reason>"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace mf::fw {

// Where the arguments are read from. `command` is the name the errors show:
// the plain name ("open_folder", "set_fullscreen"), not the plugin prefix.
struct ArgSource {
    std::string_view command;
    const nlohmann::json& payload;
    bool bytes_payload = false;  // the bridge never sends one, but the rule exists
};

template <class T>
using ArgResult = std::expected<T, std::string>;

// The argument error text.
std::string arg_error(std::string_view command, std::string_view key, std::string_view reason);

// The value under `key`; nullptr when the key is absent or the payload is no
// object. A bytes payload is an error for every key.
ArgResult<const nlohmann::json*> arg_lookup(const ArgSource& src, std::string_view key);
// The same, but an absent key is the missing-key error.
ArgResult<const nlohmann::json*> arg_required(const ArgSource& src, std::string_view key);

ArgResult<std::string> arg_string(const ArgSource& src, std::string_view key);
ArgResult<bool> arg_bool(const ArgSource& src, std::string_view key);
ArgResult<std::vector<std::string>> arg_strings(const ArgSource& src, std::string_view key);
// Optional: an absent or null key reads as none; any other type is an error.
ArgResult<std::optional<std::string>> arg_optional_string(const ArgSource& src, std::string_view key);
ArgResult<std::optional<bool>> arg_optional_bool(const ArgSource& src, std::string_view key);

// A required value read by `read` (json -> expected<T, reason>); the reader's
// reason becomes the argument's error.
template <class T, class Reader>
ArgResult<T> arg_record(const ArgSource& src, std::string_view key, Reader&& read) {
    auto value = arg_required(src, key);
    if (!value) return std::unexpected(std::move(value.error()));
    auto out = read(**value);
    if (!out) return std::unexpected(arg_error(src.command, key, out.error()));
    return std::move(*out);
}

// One argument of a command: its key and how it is read.
template <class T>
struct Arg {
    std::string_view key;
    ArgResult<T> (*read)(const ArgSource&, std::string_view);
};
template <class T>
Arg(std::string_view, ArgResult<T> (*)(const ArgSource&, std::string_view)) -> Arg<T>;

// Reads the arguments in the order given; the first that cannot be read ends
// the reading with its error and the later ones are not looked at.
template <class... T>
ArgResult<std::tuple<T...>> read_args(const ArgSource& src, const Arg<T>&... args) {
    std::tuple<std::optional<T>...> read;
    std::optional<std::string> error;
    auto one = [&]<std::size_t I, class U>(std::integral_constant<std::size_t, I>, const Arg<U>& arg) {
        auto value = arg.read(src, arg.key);
        if (!value) {
            error = std::move(value.error());
            return false;
        }
        std::get<I>(read).emplace(std::move(*value));
        return true;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        // && stops at the first argument that fails.
        (void)(one(std::integral_constant<std::size_t, I>{}, args) && ...);
    }(std::index_sequence_for<T...>{});
    if (error) return std::unexpected(std::move(*error));
    return std::apply([](auto&... value) { return std::tuple<T...>(std::move(*value)...); }, read);
}

}  // namespace mf::fw
