/*
 * Reads the records Mark, Session, Item, Labels and CsvText from either a parsed argument value or
 * a session-file text tree, with one set of templates for both. Access<V> gives each value type
 * the same small set of queries: kind tests, string and boolean pointers, members, elements, a
 * description for error texts and an IntegerValue. The field readers build on those queries, and
 * read_record walks a record's object or array form against a Shape, calling a per-record lambda
 * that reads field i into its member. The first failure stops the read and its text is passed up
 * unchanged; read_photos alone can skip damaged marks when it is given a counter.
 */
#pragma once
// The record rules, written once for both sources: an argument value
// (nlohmann::json, members in ascending key order, no repeated keys) and the
// session file's text (JsonTextValue, members in text order, repeats kept).
// Internal to records_json.cpp and session_file.cpp.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/json_text_tree.hpp"
#include "app/records.hpp"
#include "base/json_describe.hpp"

namespace mf::record_reading {

// Every reader here returns one of these: the value, or the reason text that callers pass up with
// std::unexpected.
template <class T>
using Read = std::expected<T, std::string>;

// How an integer was written: negative, non-negative, or not an integer at all.
struct IntegerValue {
    // Sign none stands for a value that is not an integer (a string, a float, null), so read_u32
    // gives a type error for it rather than a value error.
    enum class Sign { none, negative, non_negative } sign = Sign::none;
    // Only the member chosen by sign is set and the other stays 0; keeping two members lets an
    // unsigned value above the int64 range, such as 2^63, be kept whole.
    std::int64_t negative = 0;
    std::uint64_t value = 0;
};

// Only the two specializations below are defined, so reading any other value type fails to
// compile.
template <class V>
struct Access;

template <>
struct Access<nlohmann::json> {
    using V = nlohmann::json;
    static bool is_object(const V& v) { return v.is_object(); }
    static bool is_array(const V& v) { return v.is_array(); }
    static bool is_null(const V& v) { return v.is_null(); }
    static const std::string* string(const V& v) { return v.get_ptr<const std::string*>(); }
    static const bool* boolean(const V& v) { return v.get_ptr<const bool*>(); }
    // members and elements dereference without a check; every caller here calls them only after
    // is_object or is_array has returned true.
    static const V::object_t& members(const V& v) { return *v.get_ptr<const V::object_t*>(); }
    static const V::array_t& elements(const V& v) { return *v.get_ptr<const V::array_t*>(); }
    static std::string describe(const V& v) { return describe_found(v); }
    // is_number_unsigned is tested first because nlohmann's is_number_integer is also true for
    // unsigned values; the else branch therefore sees only signed ones, and a float leaves sign at
    // none.
    static IntegerValue integer(const V& v) {
        IntegerValue r;
        if (v.is_number_unsigned()) {
            r.sign = IntegerValue::Sign::non_negative;
            r.value = v.get<std::uint64_t>();
        } else if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            if (i < 0) {
                r.sign = IntegerValue::Sign::negative;
                r.negative = i;
            } else {
                r.sign = IntegerValue::Sign::non_negative;
                r.value = static_cast<std::uint64_t>(i);
            }
        }
        return r;
    }
};

// JsonTextValue keeps members in text order with repeated keys, so the duplicate-field check in
// read_record can only fire for this source.
template <>
struct Access<JsonTextValue> {
    using V = JsonTextValue;
    using K = JsonTextValue::Kind;
    static bool is_object(const V& v) { return v.kind == K::object; }
    static bool is_array(const V& v) { return v.kind == K::array; }
    static bool is_null(const V& v) { return v.kind == K::null; }
    static const std::string* string(const V& v) { return v.kind == K::string ? &v.text : nullptr; }
    static const bool* boolean(const V& v) { return v.kind == K::boolean ? &v.boolean : nullptr; }
    static const auto& members(const V& v) { return v.members; }
    static const auto& elements(const V& v) { return v.elements; }
    // Each kind is described with the words the error texts use, such as "sequence" for arrays and
    // "map" for objects; the final return is reached only if kind holds a value outside the
    // enumerators.
    static std::string describe(const V& v) {
        switch (v.kind) {
            case K::null: return "null";
            case K::boolean: return describe_bool(v.boolean);
            case K::integer: return describe_integer(v.integer);
            case K::unsigned_int: return describe_unsigned(v.unsigned_int);
            case K::floating: return describe_float(v.floating);
            case K::string: return describe_string(v.text);
            case K::array: return "sequence";
            case K::object: return "map";
        }
        return "null";
    }
    // The same split as for nlohmann values: unsigned_int is taken whole, a negative integer keeps
    // its value, and floating, even 3.0, gives sign none and so a type error.
    static IntegerValue integer(const V& v) {
        IntegerValue r;
        if (v.kind == K::unsigned_int) {
            r.sign = IntegerValue::Sign::non_negative;
            r.value = v.unsigned_int;
        } else if (v.kind == K::integer) {
            if (v.integer < 0) {
                r.sign = IntegerValue::Sign::negative;
                r.negative = v.integer;
            } else {
                r.sign = IntegerValue::Sign::non_negative;
                r.value = static_cast<std::uint64_t>(v.integer);
            }
        }
        return r;
    }
};

// ---- field types -----------------------------------------------------------

template <class V>
Read<std::string> read_text(const V& v) {
    if (const std::string* s = Access<V>::string(v)) return *s;
    return std::unexpected(invalid_type(Access<V>::describe(v), "a string"));
}

template <class V>
Read<std::optional<std::string>> read_optional_text(const V& v) {
    // An explicit null reads as an empty optional, just like a field that is left out; any other
    // non-string is a type error.
    if (Access<V>::is_null(v)) return std::optional<std::string>{};
    if (const std::string* s = Access<V>::string(v)) return std::optional<std::string>{*s};
    return std::unexpected(invalid_type(Access<V>::describe(v), "a string"));
}

template <class V>
Read<std::vector<std::string>> read_text_list(const V& v) {
    // The first element that is not a string fails the whole list.
    if (!Access<V>::is_array(v)) return std::unexpected(invalid_type(Access<V>::describe(v), "a sequence"));
    std::vector<std::string> out;
    out.reserve(Access<V>::elements(v).size());
    for (const auto& e : Access<V>::elements(v)) {
        auto s = read_text(e);
        if (!s) return std::unexpected(std::move(s.error()));
        out.push_back(std::move(*s));
    }
    return out;
}

template <class V>
Read<bool> read_bool(const V& v) {
    if (const bool* b = Access<V>::boolean(v)) return *b;
    return std::unexpected(invalid_type(Access<V>::describe(v), "a boolean"));
}

// The same text names the expected type in type errors and the range in value errors.
inline constexpr std::string_view kU32 = "u32";

template <class V>
Read<std::uint32_t> read_u32(const V& v) {
    // Traced: -1 gives negative and a value error, 4294967296 exceeds the uint32 maximum and gives
    // a value error, 7 returns 7, and 1.5 or "7" gives sign none and a type error.
    const IntegerValue i = Access<V>::integer(v);
    switch (i.sign) {
        case IntegerValue::Sign::negative: return std::unexpected(invalid_value(describe_integer(i.negative), kU32));
        case IntegerValue::Sign::non_negative:
            if (i.value > std::numeric_limits<std::uint32_t>::max())
                return std::unexpected(invalid_value(describe_unsigned(i.value), kU32));
            return static_cast<std::uint32_t>(i.value);
        case IntegerValue::Sign::none: break;
    }
    return std::unexpected(invalid_type(Access<V>::describe(v), kU32));
}

// ---- records ---------------------------------------------------------------

// A record's shape: its keys in field order, how many leading fields the
// array form requires, and which keys the object form requires.
template <std::size_t N>
struct Shape {
    // description is used when the value is neither an object nor an array; array_description when
    // an array is shorter than array_required.
    std::string_view description;        // "struct Item"
    std::string_view array_description;  // "struct Item with 5 elements"
    std::array<std::string_view, N> keys;
    // Fields after the first array_required may be missing from an array and keep their defaults.
    std::size_t array_required;
    // Bit i stands for keys[i]; for example kSessionShape's 0b01 requires only "version" in the
    // object form.
    std::bitset<N> object_required;
};

// For example invalid_length(1, "struct Item with 5 elements") gives "invalid length 1, expected
// struct Item with 5 elements".
inline std::string invalid_length(std::size_t n, std::string_view wanted) {
    return "invalid length " + std::to_string(n) + ", expected " + std::string(wanted);
}

// Reads a record in object or array form; `field(i, value)` reads field i.
template <class V, std::size_t N, class Field>
Read<void> read_record(const V& v, const Shape<N>& shape, Field&& field) {
    using A = Access<V>;
    // Members are read in the order the source gives them, so the first bad member's error is the
    // one returned; each key is matched by a linear search over the N names.
    if (A::is_object(v)) {
        std::bitset<N> seen;
        for (const auto& [key, value] : A::members(v)) {
            std::size_t i = 0;
            while (i < N && shape.keys[i] != key) ++i;
            if (i == N) continue;  // not a field of the record: skipped whatever it holds
            if (seen[i]) return std::unexpected("duplicate field `" + std::string(shape.keys[i]) + "`");
            seen.set(i);
            if (auto r = field(i, value); !r) return r;
        }
        // Required keys are checked only after every present field has been read, so a bad present
        // field is reported before a missing one.
        for (std::size_t i = 0; i < N; ++i) {
            if (shape.object_required[i] && !seen[i])
                return std::unexpected("missing field `" + std::string(shape.keys[i]) + "`");
        }
        return {};
    }
    // In the array form, element i is field i. For kItemShape (2 required), ["a"] fails with the
    // length error naming "struct Item with 5 elements", ["a", null] succeeds, and six elements
    // fail only after the first five have been read.
    if (A::is_array(v)) {
        const auto& elements = A::elements(v);
        for (std::size_t i = 0; i < N; ++i) {
            if (i >= elements.size()) {
                if (i < shape.array_required)
                    return std::unexpected(invalid_length(elements.size(), shape.array_description));
                break;
            }
            if (auto r = field(i, elements[i]); !r) return r;
        }
        if (elements.size() > N) return std::unexpected(invalid_length(elements.size(), "fewer elements in array"));
        return {};
    }
    // Anything that is neither an object nor an array is a type error naming the record, e.g.
    // "struct Item".
    return std::unexpected(invalid_type(A::describe(v), shape.description));
}

// Stores a field's read value or passes its error on.
template <class T, class U>
Read<void> assign(T& dest, Read<U>&& r) {
    // On error dest is left untouched; the record being built is discarded by its caller anyway.
    if (!r) return std::unexpected(std::move(r.error()));
    dest = std::move(*r);
    return {};
}

// With nothing required in either form, both {} and [] read as a default Mark.
inline const Shape<4> kMarkShape{
    "struct Mark", "struct Mark with 4 elements", {"level", "comment", "emails", "social"}, 0, std::bitset<4>{}};
// version is required in both forms; photos may be left out and is then empty.
inline const Shape<2> kSessionShape{
    "struct Session", "struct Session with 2 elements", {"version", "photos"}, 1, std::bitset<2>{0b01}};
// The array form needs name and level, while the object form needs only name.
inline const Shape<5> kItemShape{"struct Item",
                                 "struct Item with 5 elements",
                                 {"name", "level", "comment", "emails", "social"},
                                 2,
                                 std::bitset<5>{0b00001}};
// Labels and CsvText require every field in both forms; 0x7FF sets all 11 bits.
inline const Shape<3> kLabelsShape{
    "struct Labels", "struct Labels with 3 elements", {"coeur", "peut", "non"}, 3, std::bitset<3>{0b111}};
inline const Shape<11> kCsvTextShape{
    "struct CsvText",
    "struct CsvText with 11 elements",
    {"photo", "level", "stars", "comment", "emails", "social", "yes", "coeur", "peut", "non", "none"},
    11,
    std::bitset<11>{0x7FF}};

template <class V>
Read<Mark> read_mark(const V& v) {
    Mark m;
    // i follows kMarkShape.keys, so the default case is index 3, social.
    auto r = read_record(v, kMarkShape, [&](std::size_t i, const V& f) -> Read<void> {
        switch (i) {
            case 0: return assign(m.level, read_optional_text(f));
            case 1: return assign(m.comment, read_text(f));
            case 2: return assign(m.emails, read_text_list(f));
            default: return assign(m.social, read_bool(f));
        }
    });
    if (!r) return std::unexpected(std::move(r.error()));
    return m;
}

// A photo name given twice keeps the later mark. A mark that cannot be read
// fails the whole map, unless `left_out` is given: then that mark alone is
// left out (an earlier readable one of the same name stays) and counted, so
// one damaged mark of a session file does not cost all the others.
template <class V>
Read<std::map<std::string, Mark>> read_photos(const V& v, std::size_t* left_out = nullptr) {
    using A = Access<V>;
    if (!A::is_object(v)) return std::unexpected(invalid_type(A::describe(v), "a map"));
    std::map<std::string, Mark> photos;
    for (const auto& [name, value] : A::members(v)) {
        auto m = read_mark(value);
        if (!m) {
            if (!left_out) return std::unexpected(std::move(m.error()));
            // Only an unreadable mark is counted; a photos value that is not an object still fails
            // above.
            ++*left_out;
            continue;
        }
        photos.insert_or_assign(name, std::move(*m));
    }
    return photos;
}

// `left_out` as for read_photos; everything else still fails the session.
template <class V>
Read<Session> read_session(const V& v, std::size_t* left_out = nullptr) {
    Session s;
    auto r = read_record(v, kSessionShape, [&](std::size_t i, const V& f) -> Read<void> {
        // Index 0 is version; the only other index is photos, and left_out is passed down so that
        // only unreadable marks are tolerated.
        if (i == 0) return assign(s.version, read_u32(f));
        return assign(s.photos, read_photos(f, left_out));
    });
    if (!r) return std::unexpected(std::move(r.error()));
    return s;
}

template <class V>
Read<Item> read_item(const V& v) {
    Item item;
    auto r = read_record(v, kItemShape, [&](std::size_t i, const V& f) -> Read<void> {
        switch (i) {
            case 0: return assign(item.name, read_text(f));
            case 1: return assign(item.level, read_optional_text(f));
            case 2: return assign(item.comment, read_text(f));
            case 3: return assign(item.emails, read_text_list(f));
            default: return assign(item.social, read_bool(f));
        }
    });
    if (!r) return std::unexpected(std::move(r.error()));
    return item;
}

template <class V>
Read<std::vector<Item>> read_items(const V& v) {
    using A = Access<V>;
    if (!A::is_array(v)) return std::unexpected(invalid_type(A::describe(v), "a sequence"));
    std::vector<Item> items;
    items.reserve(A::elements(v).size());
    for (const auto& e : A::elements(v)) {
        auto item = read_item(e);
        if (!item) return std::unexpected(std::move(item.error()));
        items.push_back(std::move(*item));
    }
    return items;
}

template <class V>
Read<Labels> read_labels(const V& v) {
    Labels l;
    // The pointers are in key order, so field index i selects its member directly; they point into
    // l, which outlives the read_record call.
    std::string* fields[] = {&l.coeur, &l.peut, &l.non};
    auto r = read_record(v, kLabelsShape,
                         [&](std::size_t i, const V& f) -> Read<void> { return assign(*fields[i], read_text(f)); });
    if (!r) return std::unexpected(std::move(r.error()));
    return l;
}

template <class V>
Read<CsvText> read_csv_text(const V& v) {
    CsvText t;
    // The same as for Labels: the order must match kCsvTextShape.keys one for one.
    std::string* fields[] = {&t.photo, &t.level, &t.stars, &t.comment, &t.emails, &t.social,
                             &t.yes,   &t.coeur, &t.peut,  &t.non,     &t.none};
    auto r = read_record(v, kCsvTextShape,
                         [&](std::size_t i, const V& f) -> Read<void> { return assign(*fields[i], read_text(f)); });
    if (!r) return std::unexpected(std::move(r.error()));
    return t;
}

}  // namespace mf::record_reading
