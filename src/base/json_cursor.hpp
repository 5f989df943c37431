#pragma once
// A forward reader over JSON text that builds nothing: callers read the
// values they want straight into their own records and skip the rest. It
// accepts exactly what the strict tree parser (nlohmann::json) accepts:
// RFC 8259 text, well-formed UTF-8 in strings, \u escapes with surrogates in
// pairs, numbers by the JSON grammar; white space is space, tab, LF and CR;
// a NUL byte outside a string ends the text.
// Numbers come in the parser's three kinds (see Number).
//
// Every reading function returns false on ill-formed text and leaves the
// cursor somewhere inside it; `failed()` then stays true.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mf {

class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    // The next byte after white space, or '\0' at the end of the text.
    char peek();
    // Consumes `c` when it is the next byte after white space.
    bool consume(char c);
    // True when only white space is left, up to the end or a NUL byte.
    bool at_end();
    std::size_t position() const { return pos_; }
    bool failed() const { return failed_; }

    // A string value; `out` receives the decoded text (replacing what it held).
    bool read_string(std::string& out);
    // `true`, `false` or `null`.
    bool read_bool(bool& out);
    bool read_null();

    // A number as the tree parser stores it: with a fraction or an exponent,
    // or too large for its integer kind, a double; otherwise a negative
    // number (and -0) as a signed integer, any other as an unsigned one.
    struct Number {
        enum class Kind { signed_int, unsigned_int, floating } kind = Kind::unsigned_int;
        std::int64_t signed_int = 0;
        std::uint64_t unsigned_int = 0;
        double floating = 0;
    };
    bool read_number(Number& out);

    // Checks and passes over one whole value of any kind, nested ones included.
    bool skip_value();
    // The same, failing as well when the value nests arrays and objects more
    // than `max_depth` levels deep (a scalar is 0 levels, [] is 1).
    bool skip_value(std::size_t max_depth);

    // For text already checked whole (well-formed JSON), the quick way past
    // what is not read: strings are found by their closing quote and values
    // by their brackets, nothing is checked again.
    // A string's token, its quotes included; `escaped` says whether it holds
    // a reverse solidus (else the token's inside is the string's text).
    bool string_token(std::string_view& token, bool& escaped);
    bool skip_checked_value();

    // The members of an object, one key at a time:
    //   if (!cur.consume('{')) ...; bool more; if (!cur.first_member(more, key)) ...
    //   while (more) { read the value; if (!cur.next_member(more, key)) ... }
    // `first_member` is called right after '{'; each reads the key and its colon.
    bool first_member(bool& more, std::string& key);
    bool next_member(bool& more, std::string& key);
    // The elements of an array, after '[': `more` says whether one follows.
    bool first_element(bool& more);
    bool next_element(bool& more);

private:
    bool fail();
    bool member_key(std::string& key);
    bool scan_string(std::string* out);
    bool scan_escape(std::string* out);
    bool scan_number(Number* out);
    bool skip_checked_string();
    bool skip_checked_string(bool& escaped);
    bool literal(std::string_view word);
    void skip_space();

    std::string_view text_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace mf
