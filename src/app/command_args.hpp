#pragma once
// The application's own argument types, read with the framework's argument
// reader (framework/command_args.hpp) and its error text.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/records.hpp"
#include "framework/command_args.hpp"

namespace mf {

using fw::ArgResult;
using fw::ArgSource;

// Optional: absent or null is none; otherwise a JSON integer of 0 or more.
ArgResult<std::optional<std::uint64_t>> arg_monitor(const ArgSource& src, std::string_view key);
ArgResult<Session> arg_session(const ArgSource& src, std::string_view key);
ArgResult<std::vector<Item>> arg_items(const ArgSource& src, std::string_view key);
ArgResult<Labels> arg_labels(const ArgSource& src, std::string_view key);
ArgResult<CsvText> arg_csv_text(const ArgSource& src, std::string_view key);

}  // namespace mf
