#include "app/session_arg_text.hpp"

#include <limits>
#include <utility>

#include "base/json_cursor.hpp"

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
        } else if (!cur.skip_value()) {
            return false;
        }
        if (!cur.next_member(more, key)) return false;
    }
    return found && cur.at_end();
}

bool read_text_list(JsonCursor& cur, std::vector<std::string>& out) {
    if (!cur.consume('[')) return false;
    bool more = false;
    cur.first_element(more);
    while (more) {
        if (!cur.read_string(out.emplace_back())) return false;
        if (!cur.next_element(more)) return false;
    }
    return true;
}

// A mark in object form, each member once and of its type.
bool read_mark(JsonCursor& cur, std::string& key, Mark& mark) {
    if (!cur.consume('{')) return false;
    unsigned seen = 0;
    auto once = [&seen](unsigned bit) { return !(seen & bit) && (seen |= bit); };
    bool more = false;
    if (!cur.first_member(more, key)) return false;
    while (more) {
        bool ok = false;
        if (key == "level") {
            if (once(1u)) {
                if (cur.peek() == 'n') {
                    ok = cur.read_null();
                } else {
                    ok = cur.read_string(mark.level.emplace());
                }
            }
        } else if (key == "comment") {
            ok = once(2u) && cur.read_string(mark.comment);
        } else if (key == "emails") {
            ok = once(4u) && read_text_list(cur, mark.emails);
        } else if (key == "social") {
            ok = once(8u) && cur.read_bool(mark.social);
        } else {
            ok = cur.skip_value();  // not a field of a mark: ignored whatever it holds
        }
        if (!ok || !cur.next_member(more, key)) return false;
    }
    return true;
}

bool read_photos(JsonCursor& cur, std::map<std::string, Mark>& photos) {
    if (!cur.consume('{')) return false;
    std::string name;
    std::string key;
    bool more = false;
    if (!cur.first_member(more, name)) return false;
    while (more) {
        Mark mark;
        if (!read_mark(cur, key, mark)) return false;
        // A name given twice keeps the later mark; names mostly come in order.
        photos.insert_or_assign(photos.end(), std::move(name), std::move(mark));
        if (!cur.next_member(more, name)) return false;
    }
    return true;
}

bool read_session(JsonCursor& cur, Session& session) {
    if (!cur.consume('{')) return false;
    bool has_version = false;
    bool has_photos = false;
    std::string key;
    bool more = false;
    if (!cur.first_member(more, key)) return false;
    while (more) {
        bool ok = false;
        if (key == "version") {
            JsonCursor::Number n;
            ok = !has_version && cur.read_number(n) && n.kind == JsonCursor::Number::Kind::unsigned_int &&
                 n.unsigned_int <= std::numeric_limits<std::uint32_t>::max();
            session.version = static_cast<std::uint32_t>(n.unsigned_int);
            has_version = true;
        } else if (key == "photos") {
            ok = !has_photos && read_photos(cur, session.photos);
            has_photos = true;
        } else {
            ok = cur.skip_value();
        }
        if (!ok || !cur.next_member(more, key)) return false;
    }
    return has_version;
}

}  // namespace

std::optional<std::string> folder_from_args_text(std::string_view args) {
    std::string folder;
    if (!read_member(args, "folder", [&](JsonCursor& cur) { return cur.peek() == '"' && cur.read_string(folder); }))
        return std::nullopt;
    return folder;
}

std::optional<Session> session_from_args_text(std::string_view args) {
    Session session;
    if (!read_member(args, "session", [&](JsonCursor& cur) { return read_session(cur, session); }))
        return std::nullopt;
    return session;
}

}  // namespace mf
