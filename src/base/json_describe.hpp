#pragma once
// How a JSON value is named in "invalid type: <found>, expected <wanted>"
// reasons: null, boolean `true`, integer `-1`, floating point `1.5`,
// string "7", sequence, map.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mf {

std::string describe_found(const nlohmann::json& value);

// The same names for values met one by one (the session file's SAX reader).
std::string describe_bool(bool b);
std::string describe_integer(std::int64_t v);
std::string describe_unsigned(std::uint64_t v);
std::string describe_float(double v);
std::string describe_string(std::string_view s);

std::string invalid_type(std::string_view found, std::string_view wanted);
std::string invalid_value(std::string_view found, std::string_view wanted);

}  // namespace mf
