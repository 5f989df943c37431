#include "app/session_arg_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <string_view>
#include <utility>

#include "app/session_file.hpp"
#include "base/json_cursor.hpp"
#include "base/json_write.hpp"
#include "base/unicode_text.hpp"

namespace mf {

namespace {

// Reads the value of member `wanted` of the top-level object with `read`,
// passing over the others; false when there is no such member, it is given
// twice, or `read` gives up.
template <class Read>
bool read_member(std::string_view args, std::string_view wanted, Read&& read) {
    JsonCursor cur(args);
    if (!cur.consume('{')) return false;
    std::string key;
    bool more = false;
    bool found = false;
    if (!cur.first_member(more, key)) return false;
    while (more) {
        if (key == wanted) {
            if (found || !read(cur)) return false;
            found = true;
        } else if (!cur.skip_checked_value()) {
            return false;
        }
        if (!cur.next_member(more, key)) return false;
    }
    return found && cur.at_end();
}

// The string a token stands for.
std::string_view token_text(std::string_view token, bool escaped, std::string& scratch) {
    if (!escaped) return token.substr(1, token.size() - 2);
    JsonCursor(token).read_string(scratch);
    return scratch;
}

// A member's key in checked text, and its colon.
bool key_text(JsonCursor& cur, std::string_view& key, std::string& scratch) {
    std::string_view token;
    bool escaped = false;
    if (!cur.string_token(token, escaped) || !cur.consume(':')) return false;
    key = token_text(token, escaped, scratch);
    return true;
}

// The elements of an array, each read by `element(cur)`.
template <class Element>
bool read_elements(JsonCursor& cur, Element&& element) {
    if (!cur.consume('[')) return false;
    bool more = false;
    cur.first_element(more);
    while (more) {
        if (!element(cur) || !cur.next_element(more)) return false;
    }
    return true;
}

// What a quick reader reads of a mark: an object whose fields each come at
// most once and are read by `fields` (level, comment, emails, social: each
// false to give up); members of other names are passed over whatever they
// hold. `key_scratch` holds a key given with escapes.
template <class Fields>
bool read_mark_members(JsonCursor& cur, std::string& key_scratch, Fields&& fields) {
    if (!cur.consume('{')) return false;
    if (cur.consume('}')) return true;
    unsigned seen = 0;
    auto once = [&seen](unsigned bit) { return !(seen & bit) && (seen |= bit); };
    do {
        std::string_view key;
        if (!key_text(cur, key, key_scratch)) return false;
        bool ok = false;
        if (key == "level") {
            ok = once(1u) && fields.level(cur);
        } else if (key == "comment") {
            ok = once(2u) && fields.comment(cur);
        } else if (key == "emails") {
            ok = once(4u) && fields.emails(cur);
        } else if (key == "social") {
            ok = once(8u) && fields.social(cur);
        } else {
            ok = cur.skip_checked_value();
        }
        if (!ok) return false;
    } while (cur.consume(','));
    return cur.consume('}');
}

// A mark in object form, each member once and of its type.
bool read_mark(JsonCursor& cur, std::string& key_scratch, Mark& mark) {
    struct Fields {
        Mark& mark;
        bool level(JsonCursor& c) { return c.peek() == 'n' ? c.read_null() : c.read_string(mark.level.emplace()); }
        bool comment(JsonCursor& c) { return c.read_string(mark.comment); }
        bool emails(JsonCursor& c) {
            return read_elements(c, [this](JsonCursor& e) { return e.read_string(mark.emails.emplace_back()); });
        }
        bool social(JsonCursor& c) { return c.read_bool(mark.social); }
    };
    return read_mark_members(cur, key_scratch, Fields{mark});
}

bool read_photos(JsonCursor& cur, std::map<std::string, Mark>& photos) {
    if (!cur.consume('{')) return false;
    std::string name;
    std::string key_scratch;
    bool more = false;
    if (!cur.first_member(more, name)) return false;
    while (more) {
        Mark mark;
        if (!read_mark(cur, key_scratch, mark)) return false;
        // A name given twice keeps the later mark; names mostly come in order.
        photos.insert_or_assign(photos.end(), std::move(name), std::move(mark));
        if (!cur.next_member(more, name)) return false;
    }
    return true;
}

// `version`: a whole number that fits in 32 bits.
bool read_version(JsonCursor& cur, std::uint32_t& version) {
    JsonCursor::Number n;
    if (!cur.read_number(n) || n.kind != JsonCursor::Number::Kind::unsigned_int ||
        n.unsigned_int > std::numeric_limits<std::uint32_t>::max())
        return false;
    version = static_cast<std::uint32_t>(n.unsigned_int);
    return true;
}

// What a quick reader reads of a session: an object with `version` (read
// into `version`) and `photos` (read by `photos(cur, has_version)`), each at
// most once; members of other names are passed over whatever they hold.
template <class Photos>
bool read_session_members(JsonCursor& cur, std::uint32_t& version, Photos&& photos) {
    if (!cur.consume('{')) return false;
    bool has_version = false;
    bool has_photos = false;
    std::string key;
    bool more = false;
    if (!cur.first_member(more, key)) return false;
    while (more) {
        bool ok = false;
        if (key == "version") {
            ok = !has_version && read_version(cur, version);
            has_version = true;
        } else if (key == "photos") {
            ok = !has_photos && photos(cur, has_version);
            has_photos = true;
        } else {
            ok = cur.skip_checked_value();
        }
        if (!ok || !cur.next_member(more, key)) return false;
    }
    return has_version;
}

bool read_session(JsonCursor& cur, Session& session) {
    return read_session_members(cur, session.version,
                                [&](JsonCursor& c, bool) { return read_photos(c, session.photos); });
}

// A string of the checked text as session_file_text writes it: the token
// itself when it holds no escape (its bytes are then well-formed UTF-8 with
// nothing to escape), else its text escaped again.
void append_token(std::string& out, std::string_view token, bool escaped, std::string& scratch) {
    if (!escaped) {
        out += token;
        return;
    }
    JsonCursor(token).read_string(scratch);
    append_json_string(out, scratch);
}

// A mark as the page sends it, by its tokens in the checked text.
struct MarkTokens {
    std::string_view level;  // empty: none (absent or null)
    bool level_escaped = false;
    std::string_view comment;  // empty: none
    bool comment_escaped = false;
    std::vector<std::pair<std::string_view, bool>> emails;  // token, escaped
    bool social = false;

    void reset() {
        level = comment = {};
        level_escaped = comment_escaped = social = false;
        emails.clear();  // keeps its capacity for the next mark
    }
};

bool read_mark_tokens(JsonCursor& cur, std::string& key_scratch, MarkTokens& mark) {
    struct Fields {
        MarkTokens& mark;
        bool level(JsonCursor& c) {
            return c.peek() == 'n' ? c.read_null() : c.string_token(mark.level, mark.level_escaped);
        }
        bool comment(JsonCursor& c) { return c.string_token(mark.comment, mark.comment_escaped); }
        bool emails(JsonCursor& c) {
            return read_elements(c, [this](JsonCursor& e) {
                auto& [token, escaped] = mark.emails.emplace_back();
                return e.string_token(token, escaped);
            });
        }
        bool social(JsonCursor& c) { return c.read_bool(mark.social); }
    };
    return read_mark_members(cur, key_scratch, Fields{mark});
}

// Appends one mark, named by `name_token`, unless it holds nothing.
void write_mark(std::string& out, bool& any, std::string_view name_token, bool name_escaped, const MarkTokens& mark,
                std::string& scratch) {
    const bool comment = mark.comment.size() > 2;
    const bool blank = mark.level.empty() && mark.emails.empty() && !mark.social &&
                       (!comment || trim_white_space(token_text(mark.comment, mark.comment_escaped, scratch)).empty());
    if (blank) return;
    append_mark_separator(out, !any);
    append_mark_text(out, !mark.level.empty(), comment, mark.emails.size(), mark.social,
                     [&](std::string& to, MarkField field, std::size_t i) {
                         switch (field) {
                             case MarkField::name: append_token(to, name_token, name_escaped, scratch); break;
                             case MarkField::level: append_token(to, mark.level, mark.level_escaped, scratch); break;
                             case MarkField::comment:
                                 append_token(to, mark.comment, mark.comment_escaped, scratch);
                                 break;
                             case MarkField::email:
                                 append_token(to, mark.emails[i].first, mark.emails[i].second, scratch);
                                 break;
                         }
                     });
    any = true;
}

constexpr std::size_t kNotWritten = session_text::MarkPlace::kNotWritten;

using session_text::MarkPlace;
using session_text::NameHead;

// A name's first sixteen bytes as two numbers that order as the bytes do,
// padded with zeros: most names (IMG_1234.JPG) differ within them, so
// sorting rarely has to reach into the text, scattered over megabytes.
NameHead name_head(std::string_view name) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), sizeof bytes));
    NameHead head;
    for (std::size_t i = 0; i < head.size(); ++i) {
        std::uint64_t word;
        std::memcpy(&word, bytes + 8 * i, sizeof word);
        head[i] = std::endian::native == std::endian::little ? std::byteswap(word) : word;
    }
    return head;
}

// Byte order of the names; a tie of the heads is decided by the whole names
// (equal heads, or a zero byte in a name against the padding).
bool name_before(const MarkPlace& a, std::string_view b, const NameHead& b_head) {
    if (a.head[0] != b_head[0]) return a.head[0] < b_head[0];
    if (a.head[1] != b_head[1]) return a.head[1] < b_head[1];
    return a.name < b;
}

bool same_name(const MarkPlace& a, const MarkPlace& b) {
    return a.head[0] == b.head[0] && a.head[1] == b.head[1] && a.name == b.name;
}

// The marks in name order, each kept one written from its tokens. While the
// names come in strictly rising byte order (as the page sends the marks of a
// session it read) each mark is written as it is read. Marks made after the
// folder was opened come after the others (the page appends them), out of
// order: from the first of them on the marks are only placed, then sorted
// and merged with the ones already written, whose text is kept; a name given
// twice keeps its later mark, as the records do.
bool write_marks(JsonCursor& cur, std::string_view text, SessionTextBuffers& buffers, bool& any) {
    std::string& out = buffers.text;
    if (!cur.consume('{')) return false;
    if (cur.consume('}')) return true;
    const std::size_t marks_start = out.size();
    const bool any_before = any;
    std::vector<MarkPlace>& places = buffers.places;
    places.clear();
    std::deque<std::string> decoded_names;  // names given with escapes, kept for `places`
    std::size_t ordered = 0;                // how many marks at the start come in order
    std::size_t late_from = 0;              // where the first mark out of order begins in the text
    bool in_order = true;
    std::string key;
    std::string scratch;
    MarkTokens mark;
    do {
        const std::size_t from = cur.position();
        std::string_view name_token;
        bool name_escaped = false;
        if (!cur.string_token(name_token, name_escaped) || !cur.consume(':')) return false;
        std::string_view name = name_token.substr(1, name_token.size() - 2);
        if (name_escaped) {
            JsonCursor(name_token).read_string(decoded_names.emplace_back());
            name = decoded_names.back();
        }
        const NameHead head = name_head(name);
        if (in_order && !places.empty() && !name_before(places.back(), name, head)) {
            in_order = false;
            ordered = places.size();
            late_from = from;
        }
        places.push_back({name, head, from});
        MarkPlace& place = places.back();
        if (in_order) {
            mark.reset();
            if (!read_mark_tokens(cur, key, mark)) return false;
            const std::size_t before = out.size();
            const bool first = !any;
            write_mark(out, any, name_token, name_escaped, mark, scratch);
            place.written_from = out.size() == before ? before : before + (first ? 1 : 2);  // "\n" or ",\n"
            place.written_to = out.size();
        } else if (!cur.skip_checked_value()) {  // its members are read when it is written
            return false;
        }
    } while (cur.consume(','));
    if (!cur.consume('}')) return false;
    if (in_order) return true;

    // The rest sorted, then merged with the ordered start; both steps are
    // stable, so of a name given twice the later mark ends last of its run.
    const auto by_name = [](const MarkPlace& a, const MarkPlace& b) { return name_before(a, b.name, b.head); };
    const auto rest = places.begin() + static_cast<std::ptrdiff_t>(ordered);
    std::stable_sort(rest, places.end(), by_name);
    std::inplace_merge(places.begin(), rest, places.end(), by_name);
    std::string& merged = buffers.spare;
    merged.clear();
    merged.reserve(out.size() + 2 * (cur.position() - late_from) +
                   64);  // the pretty layout about doubles a compact text
    merged.append(out, 0, marks_start);
    any = any_before;
    for (std::size_t m = 0; m < places.size(); ++m) {
        if (m + 1 < places.size() && same_name(places[m + 1], places[m])) continue;  // a later mark replaces it
        const MarkPlace& place = places[m];
        if (place.written_from != kNotWritten) {
            if (place.written_to == place.written_from) continue;  // it holds nothing
            append_mark_separator(merged, !any);
            merged.append(out, place.written_from, place.written_to - place.written_from);
            any = true;
            continue;
        }
        JsonCursor at(text.substr(place.from));
        std::string_view name_token;
        bool name_escaped = false;
        if (!at.string_token(name_token, name_escaped) || !at.consume(':')) return false;
        mark.reset();
        if (!read_mark_tokens(at, key, mark)) return false;
        write_mark(merged, any, name_token, name_escaped, mark, scratch);
    }
    out.swap(merged);
    return true;
}

// The session's file text, when it is an object whose version comes before
// its photos (the head holds the version), as the page sends it.
bool write_session(JsonCursor& cur, std::string_view args, SessionTextBuffers& buffers) {
    std::string& out = buffers.text;
    std::uint32_t version = 0;
    bool has_photos = false;
    bool any = false;
    const bool read = read_session_members(cur, version, [&](JsonCursor& c, bool has_version) {
        has_photos = true;
        if (!has_version) return false;
        begin_session_text(out, version);
        return write_marks(c, args, buffers, any);
    });
    if (!read) return false;
    if (!has_photos) begin_session_text(out, version);
    end_session_text(out, any);
    return true;
}

}  // namespace

std::optional<std::string> folder_from_args_text(std::string_view args) {
    std::string folder;
    if (!read_member(args, "folder", [&](JsonCursor& cur) { return cur.peek() == '"' && cur.read_string(folder); }))
        return std::nullopt;
    return folder;
}

std::optional<std::string> folder_from_args_text(std::string_view args, std::span<const fw::ArgMember> members) {
    if (members.empty()) return folder_from_args_text(args);
    const fw::ArgMember* folder = nullptr;
    for (const fw::ArgMember& m : members) {
        if (m.key != "folder") continue;
        if (folder) return std::nullopt;  // given twice: the tree readers say which counts
        folder = &m;
    }
    if (!folder || folder->from + folder->size > args.size()) return std::nullopt;
    JsonCursor cur(args.substr(folder->from, folder->size));
    std::string text;
    if (cur.peek() != '"' || !cur.read_string(text) || !cur.at_end()) return std::nullopt;
    return text;
}

std::optional<Session> session_from_args_text(std::string_view args) {
    Session session;
    if (!read_member(args, "session", [&](JsonCursor& cur) { return read_session(cur, session); })) return std::nullopt;
    return session;
}

bool session_file_text_from_args_text(std::string_view args, SessionTextBuffers& buffers) {
    buffers.text.clear();
    buffers.text.reserve(2 * args.size() + 64);  // the pretty layout about doubles a page's compact text
    return read_member(args, "session", [&](JsonCursor& cur) { return write_session(cur, args, buffers); });
}

std::optional<std::string> session_file_text_from_args_text(std::string_view args) {
    SessionTextBuffers buffers;
    if (!session_file_text_from_args_text(args, buffers)) return std::nullopt;
    return std::move(buffers.text);
}

}  // namespace mf
