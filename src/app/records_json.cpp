#include "app/records_json.hpp"

#include "app/record_reading.hpp"
#include "base/json_write.hpp"

namespace mf {

namespace rr = record_reading;

std::expected<Session, std::string> read_session(const nlohmann::json& value) { return rr::read_session(value); }

std::expected<Mark, std::string> read_mark(const nlohmann::json& value) { return rr::read_mark(value); }

std::expected<std::vector<Item>, std::string> parse_items(const nlohmann::json& value) {
    return rr::read_items(value);
}

std::expected<Labels, std::string> read_labels(const nlohmann::json& value) { return rr::read_labels(value); }

std::expected<CsvText, std::string> read_csv_text(const nlohmann::json& value) { return rr::read_csv_text(value); }

std::expected<std::map<std::string, Mark>, std::string> parse_session_photos(const nlohmann::json& value) {
    return rr::read_photos(value);
}

void write_photo_json(std::string& out, const Photo& photo) {
    out += "{\"name\":";
    append_json_string(out, photo.name);
    out += ",\"path\":";
    append_json_string(out, photo.path);
    out += ",\"mtime\":";
    out += std::to_string(photo.mtime);
    out += '}';
}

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
    if (sep == '{') out += '{';
    out += '}';
}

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

}  // namespace mf
