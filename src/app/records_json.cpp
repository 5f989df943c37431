/*
 * Binds the record_reading templates to nlohmann::json argument values, and writes Photo, Mark and
 * Session as compact JSON. Each writer appends to the caller's string and never clears it, so
 * several pieces can be built into one answer; the size hints let a caller reserve that string
 * first.
 */
#include "app/records_json.hpp"

#include "app/record_reading.hpp"
#include "base/json_write.hpp"

namespace mf {

namespace rr = record_reading;

// No left_out counter is passed, so one unreadable mark fails the whole session argument.
std::expected<Session, std::string> read_session(const nlohmann::json& value) { return rr::read_session(value); }

std::expected<Mark, std::string> read_mark(const nlohmann::json& value) { return rr::read_mark(value); }

std::expected<std::vector<Item>, std::string> parse_items(const nlohmann::json& value) { return rr::read_items(value); }

std::expected<Labels, std::string> read_labels(const nlohmann::json& value) { return rr::read_labels(value); }

std::expected<CsvText, std::string> read_csv_text(const nlohmann::json& value) { return rr::read_csv_text(value); }

std::expected<std::map<std::string, Mark>, std::string> parse_session_photos(const nlohmann::json& value) {
    return rr::read_photos(value);
}

// Keys are written in the order name, path, mtime, with mtime as plain decimal digits.
void write_photo_json(std::string& out, const Photo& photo) {
    out += "{\"name\":";
    append_json_string(out, photo.name);
    out += ",\"path\":";
    append_json_string(out, photo.path);
    out += ",\"mtime\":";
    out += std::to_string(photo.mtime);
    out += '}';
}

void write_photo_list_json(std::string& out, const std::vector<Photo>& photos) {
    std::string_view folder;  // the last photo's folder part of its path, "/" included
    std::string folder_json;  // its escaped text, without quotes
    std::string name_json;
    out += '[';
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const Photo& photo = photos[i];
        const std::string_view path = photo.path;
        // Traced: path "/a/b.jpg" with name "b.jpg" is 8 > 5 bytes long, ends with the name, and
        // has '/' just before it, so its folder part is "/a/"; a path equal to its name fails the
        // length test and is written whole.
        const bool in_folder = path.size() > photo.name.size() && path.ends_with(photo.name) &&
                               path[path.size() - photo.name.size() - 1] == '/';
        if (!in_folder) {
            if (i > 0) out += ',';
            write_photo_json(out, photo);
            continue;
        }
        // Escaping goes by UTF-8 sequence and no sequence, well-formed or
        // not, spans a '/': the path's text is the folder's then the name's.
        const std::string_view path_folder = path.substr(0, path.size() - photo.name.size());
        // folder_json is empty only before the first in-folder photo, which forces its folder to
        // be escaped even though folder starts as an empty view.
        if (path_folder != folder || folder_json.empty()) {
            folder = path_folder;
            folder_json.clear();
            append_json_string(folder_json, folder);
            folder_json.pop_back();  // the closing quote
        }
        name_json.clear();
        append_json_string(name_json, photo.name);
        out += i > 0 ? ",{\"name\":" : "{\"name\":";
        out += name_json;
        out += ",\"path\":";
        out += folder_json;
        // Skipping the name's opening quote joins the folder text and the name text into one
        // quoted string: "/a/ then b.jpg".
        out.append(name_json, 1);  // without its opening quote
        out += ",\"mtime\":";
        out += std::to_string(photo.mtime);
        out += '}';
    }
    out += ']';
}

// sep is '{' until the first member is written and ',' after it.
void write_mark_json(std::string& out, const Mark& mark) {
    // Members that hold their default are left out; reading restores them.
    char sep = '{';
    if (mark.level) {
        out += sep;
        out += "\"level\":";
        append_json_string(out, *mark.level);
        sep = ',';
    }
    if (!mark.comment.empty()) {
        out += sep;
        out += "\"comment\":";
        append_json_string(out, mark.comment);
        sep = ',';
    }
    if (!mark.emails.empty()) {
        out += sep;
        out += "\"emails\":[";
        for (std::size_t i = 0; i < mark.emails.size(); ++i) {
            if (i > 0) out += ',';
            append_json_string(out, mark.emails[i]);
        }
        out += ']';
        sep = ',';
    }
    if (mark.social) {
        out += sep;
        out += "\"social\":true";
        sep = ',';
    }
    // When every member holds its default, nothing was written, so the mark becomes {}.
    if (sep == '{') out += '{';
    out += '}';
}

// Photos are written in the map's order, which is the byte order of their names.
void write_session_json(std::string& out, const Session& session) {
    out += "{\"version\":";
    out += std::to_string(session.version);
    out += ",\"photos\":{";
    bool first = true;
    for (const auto& [name, mark] : session.photos) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, name);
        out += ':';
        write_mark_json(out, mark);
    }
    out += "}}";
}

std::size_t photo_json_size_hint(const Photo& photo) {
    // The hint adds a fixed 56 for the layout to the name and path lengths, so escaping can make
    // the real output longer.
    constexpr std::size_t kLayout = 56;  // keys, quotes, separators and the time's digits
    return kLayout + photo.name.size() + photo.path.size();
}

std::size_t session_json_size_hint(const Session& session) {
    constexpr std::size_t kMarkLayout = 64;  // keys, quotes and separators of one mark
    constexpr std::size_t kEmailLayout = 3;  // quotes and separator of one address
    // 48 covers the outer object, the version and the photos key.
    std::size_t size = 48;
    for (const auto& [name, mark] : session.photos) {
        size += kMarkLayout + name.size() + mark.comment.size() + (mark.level ? mark.level->size() : 0);
        for (const std::string& email : mark.emails) size += kEmailLayout + email.size();
    }
    return size;
}

}  // namespace mf
