#pragma once
// Reading one command argument out of a request payload. The error is the
// whole answer text: "invalid args `<key>` for command `<command>`: <reason>".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/records.hpp"

namespace mf {

// The payload as the bridge delivered it.
struct ArgSource {
    std::string_view command;
    const nlohmann::json& payload;
    bool bytes_payload = false;
};

template <class T>
using ArgResult = std::expected<T, std::string>;

ArgResult<std::string> arg_string(const ArgSource& src, std::string_view key);
ArgResult<bool> arg_bool(const ArgSource& src, std::string_view key);
ArgResult<std::vector<std::string>> arg_strings(const ArgSource& src, std::string_view key);
// Optional: absent or null is none; otherwise a JSON integer of 0 or more.
ArgResult<std::optional<std::uint64_t>> arg_monitor(const ArgSource& src, std::string_view key);
ArgResult<Session> arg_session(const ArgSource& src, std::string_view key);
ArgResult<std::vector<Item>> arg_items(const ArgSource& src, std::string_view key);
ArgResult<Labels> arg_labels(const ArgSource& src, std::string_view key);
ArgResult<CsvText> arg_csv_text(const ArgSource& src, std::string_view key);

}  // namespace mf
