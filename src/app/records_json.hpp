#pragma once
// Reading the records from command arguments and writing Photo, Mark and
// Session as compact JSON.

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/records.hpp"

namespace mf {

// Readers of an argument value (already parsed by the bridge). The error is
// the reason text, e.g. "missing field `non`"; the dispatcher wraps it.
std::expected<Session, std::string> read_session(const nlohmann::json& value);
std::expected<Mark, std::string> read_mark(const nlohmann::json& value);
std::expected<std::vector<Item>, std::string> parse_items(const nlohmann::json& value);
std::expected<Labels, std::string> read_labels(const nlohmann::json& value);
std::expected<CsvText, std::string> read_csv_text(const nlohmann::json& value);
std::expected<std::map<std::string, Mark>, std::string> parse_session_photos(const nlohmann::json& value);

// Compact writers (keys in record order, omissions as the session file has them).
void write_photo_json(std::string& out, const Photo& photo);
// A JSON array of write_photo_json's objects. A listing's paths mostly share
// their folder: its escaped text is made once and the name's reused.
void write_photo_list_json(std::string& out, const std::vector<Photo>& photos);
void write_mark_json(std::string& out, const Mark& mark);
void write_session_json(std::string& out, const Session& session);

// About the size of what the writers above make of a record when nothing
// needs escaping: enough to reserve a buffer for a long answer at once.
std::size_t photo_json_size_hint(const Photo& photo);
std::size_t session_json_size_hint(const Session& session);

}  // namespace mf
