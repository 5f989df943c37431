#pragma once
// Where the application keeps its files per user, after the XDG base
// directory rules: the cache folder (thumbnails, the web view's cache) and
// the data folder (the web view's storage), each named by the application
// identifier.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mf::fw {

inline constexpr std::string_view kAppIdentifier = "lu.morrowfell.app";

// What the folders are derived from; absent when unset.
struct BaseDirInputs {
    std::optional<std::string> xdg_home;     // $XDG_CACHE_HOME or $XDG_DATA_HOME
    std::optional<std::string> home;         // $HOME
    std::optional<std::string> passwd_home;  // the user's home from the password database
};

// $XDG_CACHE_HOME (when set and absolute) else $HOME/.cache, + identifier.
std::expected<std::string, std::string> app_cache_dir();
// $XDG_DATA_HOME (when set and absolute) else $HOME/.local/share, + identifier.
std::expected<std::string, std::string> app_data_dir();

// The rule itself, for given inputs. A relative $XDG_* value is ignored (the
// XDG rules say so); an empty or unset $HOME falls back to the password
// database; `fallback` is ".cache" or ".local/share".
std::expected<std::string, std::string> base_dir_from(const BaseDirInputs& in, std::string_view fallback,
                                                      std::string_view what);

}  // namespace mf::fw
