/*
 * Turns JSON text into a JsonTextValue tree, keeping object members in the order they were read.
 * parse_json_text first rejects a byte-order mark, ill-formed UTF-8 and raw NUL bytes, then runs
 * the library's SAX parser with TreeBuilder as its handler. TreeBuilder keeps a stack of the open
 * containers and puts each finished value into the innermost one. Containers nested deeper than
 * kJsonTextKeptDepth are kept only as empty placeholders, and their content is counted through and
 * dropped. The first error is kept, and returning false from a handler method stops the parse.
 */
#include "app/json_text_tree.hpp"

#include <nlohmann/json.hpp>

#include "base/json_write.hpp"
#include "base/utf8.hpp"

namespace mf {

namespace {

using Kind = JsonTextValue::Kind;

// SAX handler building the tree; it never throws out of the parser.
class TreeBuilder {
public:
    using json = nlohmann::json;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    bool null() { return scalar(JsonTextValue{}); }
    bool boolean(bool b) {
        JsonTextValue v;
        v.kind = Kind::boolean;
        v.boolean = b;
        return scalar(std::move(v));
    }
    bool number_integer(number_integer_t i) {
        JsonTextValue v;
        v.kind = Kind::integer;
        v.integer = i;
        return scalar(std::move(v));
    }
    bool number_unsigned(number_unsigned_t u) {
        JsonTextValue v;
        v.kind = Kind::unsigned_int;
        v.unsigned_int = u;
        return scalar(std::move(v));
    }
    bool number_float(number_float_t d, const string_t&) {
        JsonTextValue v;
        v.kind = Kind::floating;
        v.floating = d;
        return scalar(std::move(v));
    }
    // The early return skips the move, so a string inside a dropped container is never copied.
    bool string(string_t& s) {
        if (skipped_ > 0) return true;
        JsonTextValue v;
        v.kind = Kind::string;
        v.text = std::move(s);
        return scalar(std::move(v));
    }
    bool binary(binary_t&) { return fail("binary value"); }
    bool start_object(std::size_t) { return open(Kind::object); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Kind::array); }
    bool end_array() { return close(); }
    // The key waits here until place() pairs it with the member's value and clears it; keys inside
    // a placeholder are ignored.
    bool key(string_t& k) {
        if (skipped_ == 0) key_ = std::move(k);
        return true;
    }
    // The reported position counts the bytes already read, so one less gives the zero-based index
    // of the last byte read; a position of 0 is reported as 0.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        return fail("ill-formed JSON at byte " + std::to_string(position > 0 ? position - 1 : 0));
    }

    std::expected<JsonTextValue, std::string> result() && {
        if (!error_.empty()) return std::unexpected(std::move(error_));
        if (!has_root_) return std::unexpected(std::string("no JSON value"));
        return std::move(root_);
    }

private:
    // Only the first error is kept, and returning false makes the parser stop.
    bool fail(std::string text) {
        if (error_.empty()) error_ = std::move(text);
        return false;
    }

    // Puts a finished value (or a new container) into its parent.
    JsonTextValue* place(JsonTextValue&& v) {
        // The pointers in stack_ stay valid because a container only receives new children while
        // it is the innermost open one, so its parent's vector does not grow until it closes.
        if (stack_.empty()) {
            root_ = std::move(v);
            has_root_ = true;
            return &root_;
        }
        JsonTextValue* parent = stack_.back();
        if (parent->kind == Kind::array) {
            parent->elements.push_back(std::move(v));
            return &parent->elements.back();
        }
        parent->members.push_back(JsonTextMember{std::move(key_), std::move(v)});
        key_.clear();
        return &parent->members.back().value;
    }

    bool scalar(JsonTextValue&& v) {
        if (skipped_ == 0) place(std::move(v));
        return true;
    }

    bool open(Kind kind) {
        if (skipped_ > 0) {
            ++skipped_;
            return true;
        }
        JsonTextValue v;
        v.kind = kind;
        JsonTextValue* node = place(std::move(v));
        // If the limit were 1, "[[1]]" would keep the outer array and place the inner one empty,
        // so the result is [[]].
        if (stack_.size() + 1 > kJsonTextKeptDepth) {
            skipped_ = 1;  // a placeholder: its content is not kept
        } else {
            stack_.push_back(node);
        }
        return true;
    }

    // When a placeholder's own end comes, skipped_ falls back to 0 and the stack is left as it
    // was, since the placeholder was never pushed.
    bool close() {
        if (skipped_ > 0) {
            --skipped_;
        } else if (!stack_.empty()) {
            stack_.pop_back();
        }
        return true;
    }

    JsonTextValue root_;
    bool has_root_ = false;
    std::vector<JsonTextValue*> stack_;
    // 0 while values are being kept; otherwise the nesting depth inside the current placeholder,
    // counting the placeholder itself as 1.
    std::size_t skipped_ = 0;
    std::string key_;
    std::string error_;
};

}  // namespace

std::expected<JsonTextValue, std::string> parse_json_text(std::string_view text) {
    // The JSON reader would skip a leading byte-order mark silently; the file
    // format has none, so a file carrying one is not ours.
    if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("byte-order mark"));
    if (!is_well_formed_utf8(text)) return std::unexpected(std::string("ill-formed UTF-8"));
    // The reader stops quietly at a NUL byte; JSON text never holds one raw.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return std::unexpected("ill-formed JSON at byte " + std::to_string(nul));
    TreeBuilder builder;
    // The parse runs in strict mode, so anything after the first value is an error, and comments
    // are not accepted.
    nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                              /*strict=*/true, /*ignore_comments=*/false);
    return std::move(builder).result();
}

}  // namespace mf
