/*
 * Builds the wording used in type and value error messages. Each describe function renders one
 * kind of JSON value with its literal in backticks, describe_found picks among them by the tree
 * value's type, and invalid_type and invalid_value put a found and a wanted description into one
 * fixed sentence.
 */
#include "base/json_describe.hpp"

#include <cmath>
#include <charconv>

#include "base/json_write.hpp"

namespace mf {

std::string describe_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }

std::string describe_integer(std::int64_t v) { return "integer `" + std::to_string(v) + "`"; }

std::string describe_unsigned(std::uint64_t v) { return "integer `" + std::to_string(v) + "`"; }

std::string describe_float(double v) {
    std::string text;
    if (std::isnan(v)) {
        text = "NaN";
    } else if (std::isinf(v)) {
        text = v < 0 ? "-inf" : "inf";
    } else {
        // Shortest fixed-point text that reads back to the same double (no
        // exponent), always with a decimal point so 1.0 does not look like an integer.
        char buf[400];
        // Fixed format without a precision gives the shortest digits that read back to the same
        // double. E.g. 1.5 gives "1.5", and 1e20 gives "100000000000000000000", which then gains
        // ".0"; 400 bytes hold the longest such text of a finite double.
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        text.assign(buf, res.ptr);
        if (text.find('.') == std::string::npos) text += ".0";
    }
    return "floating point `" + text + "`";
}

std::string describe_string(std::string_view s) { return "string " + json_string(s); }

std::string describe_found(const nlohmann::json& value) {
    using T = nlohmann::json::value_t;
    switch (value.type()) {
        case T::null: return "null";
        case T::boolean: return describe_bool(value.get<bool>());
        case T::number_integer: return describe_integer(value.get<std::int64_t>());
        case T::number_unsigned: return describe_unsigned(value.get<std::uint64_t>());
        case T::number_float: return describe_float(value.get<double>());
        case T::string: return describe_string(value.get_ref<const std::string&>());
        case T::array: return "sequence";
        case T::object: return "map";
        case T::binary: return "byte array";
        case T::discarded: return "unit value";
    }
    // Reached only when the type holds a value outside the listed cases.
    return "unit value";
}

std::string invalid_type(std::string_view found, std::string_view wanted) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(wanted);
}

std::string invalid_value(std::string_view found, std::string_view wanted) {
    return "invalid value: " + std::string(found) + ", expected " + std::string(wanted);
}

}  // namespace mf
