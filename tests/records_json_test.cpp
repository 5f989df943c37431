// The six records read from both sources (an argument value and the session
// file's text) and the compact writers.

#include <gtest/gtest.h>

#include <string>

#include "app/json_text_tree.hpp"
#include "app/record_reading.hpp"
#include "app/records_json.hpp"

namespace mf {
namespace {

namespace rr = record_reading;

// Puts sep between elements only: {a, b} gives a,b, and an empty vector gives an empty string.
std::string join(const std::vector<std::string>& v, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
    return out;
}

// Each show renders a record as text the cases compare. Mark and Session go through the writers
// under test; an Item becomes name|level|comment|emails|social, with ~ for an absent level and 1
// or 0 for social.
std::string show(const Mark& m) {
    std::string out;
    write_mark_json(out, m);
    return out;
}
std::string show(const Session& s) {
    std::string out;
    write_session_json(out, s);
    return out;
}
// A bare photo map is shown as a version 1 Session, so the Photos cases read as whole sessions.
std::string show(const std::map<std::string, Mark>& photos) { return show(Session{1, photos}); }
std::string show(const Item& i) {
    return i.name + "|" + (i.level ? *i.level : "~") + "|" + i.comment + "|" + join(i.emails, ",") + "|" +
           (i.social ? "1" : "0");
}
// Items are joined with ; inside brackets, e.g. [a|~|||0;b|peut|||0].
std::string show(const std::vector<Item>& items) {
    std::vector<std::string> rows;
    for (const Item& i : items) rows.push_back(show(i));
    return "[" + join(rows, ";") + "]";
}
std::string show(const Labels& l) { return l.coeur + "|" + l.peut + "|" + l.non; }
// The fields go in the order of the 11-element array form, so ["a", ..., "k"] shows as a|b|...|k.
std::string show(const CsvText& t) {
    return join({t.photo, t.level, t.stars, t.comment, t.emails, t.social, t.yes, t.coeur, t.peut, t.non, t.none}, "|");
}

template <class T>
std::string outcome(const std::expected<T, std::string>& r) {
    // Errors get a leading !, so they cannot be mistaken for a record's text.
    return r ? show(*r) : "! " + r.error();
}

// Reads `text` as record `kind` the way a command argument is read: the
// bridge's parse keeps one value per key and members in ascending key order.
std::string read_argument(const std::string& kind, const std::string& text) {
    // nlohmann::json::parse throws on invalid JSON instead of returning an error; every case text
    // here is valid JSON.
    const auto v = nlohmann::json::parse(text);
    // Items and Photos use readers outside record_reading (parse_items, parse_session_photos);
    // Item uses the record_reading reader on the parsed value.
    if (kind == "Mark") return outcome(read_mark(v));
    if (kind == "Session") return outcome(read_session(v));
    if (kind == "Items") return outcome(parse_items(v));
    if (kind == "Labels") return outcome(read_labels(v));
    if (kind == "CsvText") return outcome(read_csv_text(v));
    if (kind == "Photos") return outcome(parse_session_photos(v));
    if (kind == "Item") return outcome(rr::read_item(v));
    return "unknown kind";
}

// The same record read from JSON text: members in text order, repeats kept.
std::string read_text(const std::string& kind, const std::string& text) {
    const auto tree = parse_json_text(text);
    // A text that fails to parse yields the parser's message after !, the same form as a reader
    // error.
    if (!tree) return "! " + tree.error();
    if (kind == "Mark") return outcome(rr::read_mark(*tree));
    if (kind == "Session") return outcome(rr::read_session(*tree));
    if (kind == "Items") return outcome(rr::read_items(*tree));
    if (kind == "Labels") return outcome(rr::read_labels(*tree));
    if (kind == "CsvText") return outcome(rr::read_csv_text(*tree));
    if (kind == "Photos") return outcome(rr::read_photos(*tree));
    if (kind == "Item") return outcome(rr::read_item(*tree));
    return "unknown kind";
}

// A row's expected text is what outcome gives: the record's show text, or ! and the reader's
// error. The Session rows trace the version check: only integers from 0 to 4294967295 pass, so -1,
// 1.5, 1.0, 1e0 and "1" all fail, and 1e0 is reported as 1.0.
struct Case {
    const char* kind;
    const char* text;
    const char* argument;  // expected from the argument source; nullptr: not a possible argument
    const char* file;      // expected from the text source; nullptr: the same as `argument`
};

// An Item array needs name and level, as ["a", null] shows, and defaults the rest up to five
// elements, while an object needs only name; level may be null but comment may not. Every Mark
// field is optional. Unknown keys are skipped, repeated ones included; a repeated known field is
// an error only from text, and a repeated photo name keeps the later mark.
const Case kCases[] = {
    // Item: object and array forms, the level asymmetry, lengths.
    {"Item", R"(["a", null])", "a|~|||0", nullptr},
    {"Item", R"(["a", "coeur", "c", ["x@y", "z@w"], true])", "a|coeur|c|x@y,z@w|1", nullptr},
    {"Item", R"(["a"])", "! invalid length 1, expected struct Item with 5 elements", nullptr},
    {"Item", R"([])", "! invalid length 0, expected struct Item with 5 elements", nullptr},
    {"Item", R"(["a", null, "", [], false, 1])", "! invalid length 6, expected fewer elements in array", nullptr},
    {"Item", R"([1, 2, 3, 4, 5, 6])", "! invalid type: integer `1`, expected a string", nullptr},
    {"Item", R"(["a", null, "c", "x"])", "! invalid type: string \"x\", expected a sequence", nullptr},
    {"Item", R"({"name": "a"})", "a|~|||0", nullptr},
    {"Item", R"({"name": "a", "level": null})", "a|~|||0", nullptr},
    {"Item", R"({"name": "a", "level": "LOVE", "x": [1, {"y": null}]})", "a|LOVE|||0", nullptr},
    {"Item", R"({"name": "a", "comment": null})", "! invalid type: null, expected a string", nullptr},
    {"Item", R"({"level": "coeur"})", "! missing field `name`", nullptr},
    {"Item", R"({"comment": 5})", "! invalid type: integer `5`, expected a string", nullptr},
    {"Item", R"({"name": "a", "emails": ["x", 1]})", "! invalid type: integer `1`, expected a string", nullptr},
    {"Item", R"({"name": "a", "emails": {}})", "! invalid type: map, expected a sequence", nullptr},
    {"Item", R"({"name": "a", "social": 1})", "! invalid type: integer `1`, expected a boolean", nullptr},
    {"Item", R"({"name": "a", "social": "true"})", "! invalid type: string \"true\", expected a boolean", nullptr},
    {"Item", R"(5)", "! invalid type: integer `5`, expected struct Item", nullptr},
    {"Item", R"("a")", "! invalid type: string \"a\", expected struct Item", nullptr},
    // First error met: ascending keys for an argument, text order for the file.
    {"Item", R"({"social": 1, "comment": null, "name": "a"})", "! invalid type: null, expected a string",
     "! invalid type: integer `1`, expected a boolean"},
    {"Item", R"({"name": "a", "name": "b"})", nullptr, "! duplicate field `name`"},
    {"Item", R"({"name": 1, "name": "b"})", nullptr, "! invalid type: integer `1`, expected a string"},
    {"Items", R"([])", "[]", nullptr},
    {"Items", R"([{"name": "a"}, ["b", "peut"]])", "[a|~|||0;b|peut|||0]", nullptr},
    {"Items", R"([{"name": "a"}, {"name": 1}])", "! invalid type: integer `1`, expected a string", nullptr},
    {"Items", R"({})", "! invalid type: map, expected a sequence", nullptr},
    {"Items", R"(null)", "! invalid type: null, expected a sequence", nullptr},
    // Labels and CsvText: every field required.
    {"Labels", R"({"coeur": "Rouge", "peut": "Jaune", "non": "Bleu", "fourth": "Vert"})", "Rouge|Jaune|Bleu", nullptr},
    {"Labels", R"(["R", "J", "B"])", "R|J|B", nullptr},
    {"Labels", R"({"coeur": "R", "peut": "J"})", "! missing field `non`", nullptr},
    {"Labels", R"({"non": "B"})", "! missing field `coeur`", nullptr},
    {"Labels", R"(["R", "J"])", "! invalid length 2, expected struct Labels with 3 elements", nullptr},
    {"Labels", R"(["R", "J", "B", "V"])", "! invalid length 4, expected fewer elements in array", nullptr},
    {"Labels", R"(null)", "! invalid type: null, expected struct Labels", nullptr},
    {"Labels", R"({"coeur": "R", "peut": "J", "non": "B", "non": "C"})", nullptr, "! duplicate field `non`"},
    {"CsvText", R"(["a","b","c","d","e","f","g","h","i","j","k"])", "a|b|c|d|e|f|g|h|i|j|k", nullptr},
    {"CsvText", R"(["a","b","c","d","e","f","g","h","i","j"])",
     "! invalid length 10, expected struct CsvText with 11 elements", nullptr},
    {"CsvText",
     R"({"photo":"P","level":"L","stars":"S","comment":"C","emails":"E","social":"R","yes":"Y","coeur":"1","peut":"2","non":"3"})",
     "! missing field `none`", nullptr},
    {"CsvText", R"(true)", "! invalid type: boolean `true`, expected struct CsvText", nullptr},
    // Mark: every field has a default; blank marks read and write as {}.
    {"Mark", R"([])", "{}", nullptr},
    {"Mark", R"({})", "{}", nullptr},
    {"Mark", R"({"social": false, "comment": "", "emails": [], "level": null})", "{}", nullptr},
    {"Mark", R"({"comment": " "})", R"({"comment":" "})", nullptr},
    {"Mark", R"([null, "c", ["a"], true])", R"({"comment":"c","emails":["a"],"social":true})", nullptr},
    {"Mark", R"(["NON"])", R"({"level":"NON"})", nullptr},
    {"Mark", R"([null, "", [], false, 1])", "! invalid length 5, expected fewer elements in array", nullptr},
    {"Mark", R"({"level": 1.5})", "! invalid type: floating point `1.5`, expected a string", nullptr},
    {"Mark", R"({"level": true})", "! invalid type: boolean `true`, expected a string", nullptr},
    {"Mark", R"("x")", "! invalid type: string \"x\", expected struct Mark", nullptr},
    {"Mark", R"({"level": "a", "level": "b"})", nullptr, "! duplicate field `level`"},
    {"Mark", R"({"x": 1, "x": 2, "social": true})", nullptr, R"({"social":true})"},
    // Session: version range and form, photos, first error met.
    {"Session", R"([1])", R"({"version":1,"photos":{}})", nullptr},
    {"Session", R"([])", "! invalid length 0, expected struct Session with 2 elements", nullptr},
    {"Session", R"([1, {}, 3])", "! invalid length 3, expected fewer elements in array", nullptr},
    {"Session", R"([2, {"a.jpg": {"level": "coeur"}}])", R"({"version":2,"photos":{"a.jpg":{"level":"coeur"}}})",
     nullptr},
    {"Session", R"({"version": 0})", R"({"version":0,"photos":{}})", nullptr},
    {"Session", R"({"version": 4294967295})", R"({"version":4294967295,"photos":{}})", nullptr},
    {"Session", R"({"version": 4294967296})", "! invalid value: integer `4294967296`, expected u32", nullptr},
    {"Session", R"({"version": -1})", "! invalid value: integer `-1`, expected u32", nullptr},
    {"Session", R"({"version": 1.5})", "! invalid type: floating point `1.5`, expected u32", nullptr},
    {"Session", R"({"version": 1.0})", "! invalid type: floating point `1.0`, expected u32", nullptr},
    {"Session", R"({"version": 1e0})", "! invalid type: floating point `1.0`, expected u32", nullptr},
    {"Session", R"({"version": "1"})", "! invalid type: string \"1\", expected u32", nullptr},
    {"Session", R"({"version": null})", "! invalid type: null, expected u32", nullptr},
    {"Session", R"({"photos": {}})", "! missing field `version`", nullptr},
    {"Session", R"({"version": 1, "photos": []})", "! invalid type: sequence, expected a map", nullptr},
    {"Session", R"({"version": 1, "photos": {"a": 5}})", "! invalid type: integer `5`, expected struct Mark", nullptr},
    {"Session", R"({"version": 1, "photos": {"a": {"social": "yes"}}})",
     "! invalid type: string \"yes\", expected a boolean", nullptr},
    {"Session", R"({"photos": {"a": {"level": 1}}})", "! invalid type: integer `1`, expected a string", nullptr},
    {"Session", R"({"version": 7, "photos": {"b": {"social": true}, "a": ["peut"]}, "extra": [[{}]]})",
     R"({"version":7,"photos":{"a":{"level":"peut"},"b":{"social":true}}})", nullptr},
    {"Session", R"({"version": -1, "photos": 5})", "! invalid type: integer `5`, expected a map",
     "! invalid value: integer `-1`, expected u32"},
    {"Session", R"({"version": 1, "version": 1})", nullptr, "! duplicate field `version`"},
    {"Session", R"({"photos": {}, "version": 1, "photos": {}})", nullptr, "! duplicate field `photos`"},
    {"Session", R"({"version": "a", "version": 1})", nullptr, "! invalid type: string \"a\", expected u32"},
    {"Session", R"({"x": 1, "x": [2], "version": 3})", nullptr, R"({"version":3,"photos":{}})"},
    // A photo name given twice keeps the later mark.
    {"Session", R"({"version": 1, "photos": {"a": {"level": "coeur"}, "a": {"level": "non"}}})",
     R"({"version":1,"photos":{"a":{"level":"non"}}})", nullptr},
    {"Photos", R"({"b": {}, "a": [null, "x"]})", R"({"version":1,"photos":{"a":{"comment":"x"},"b":{}}})", nullptr},
    {"Photos", R"([])", "! invalid type: sequence, expected a map", nullptr},
};

// Each row runs the argument source when it has an expected answer and the text source always,
// tracing kind and text so a failing row is named.
TEST(RecordReading, BothSourcesFollowTheRecordRules) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.text);
        // A null argument marks texts with repeated keys, which the argument parse would collapse;
        // those rows run only through the text source.
        if (c.argument) {
            EXPECT_EQ(read_argument(c.kind, c.text), c.argument);
        }
        // Where the sources differ, as with {"social": 1, "comment": null, "name": "a"}, the
        // argument source meets comment first in key order while the text source meets social
        // first in text order.
        EXPECT_EQ(read_text(c.kind, c.text), c.file ? c.file : c.argument);
    }
}

// Each text is already in written form, so reading then writing gives it back: fields go level,
// comment, emails, social, and blank ones are left out, yet an empty level string or an empty
// email is kept.
TEST(RecordReading, MarkWrittenAndReadAgainIsStable) {
    const char* marks[] = {R"({})", R"({"level":""})", R"({"comment":" \n"})", R"({"emails":[""]})",
                           R"({"level":"peut","comment":"a\"b\\c","emails":["x@y","z@w"],"social":true})"};
    for (const char* text : marks) {
        SCOPED_TRACE(text);
        const auto first = read_mark(nlohmann::json::parse(text));
        ASSERT_TRUE(first);
        const std::string written = show(*first);
        EXPECT_EQ(written, text);
        // Reading the written text again must give the same text, so a second round trip changes
        // nothing.
        EXPECT_EQ(outcome(read_mark(nlohmann::json::parse(written))), written);
    }
}

TEST(RecordWriting, PhotoHasAllThreeKeysInOrder) {
    std::string out;
    // The largest 64-bit mtime is written in full digits, and the quotes and backslashes in name
    // and path are escaped.
    write_photo_json(out, Photo{"a\"b.jpg", "/x/\\a\"b.jpg", 18446744073709551615u});
    EXPECT_EQ(out, R"({"name":"a\"b.jpg","path":"/x/\\a\"b.jpg","mtime":18446744073709551615})");
    out.clear();
    // Empty strings and a zero time still write all three keys.
    write_photo_json(out, Photo{"", "", 0});
    EXPECT_EQ(out, R"({"name":"","path":"","mtime":0})");
}

// The list reuses a folder's escaped text; it must read exactly as the
// photos written one by one, whatever the paths hold.
TEST(RecordWriting, PhotoListIsThePhotosWrittenOneByOne) {
    // The cases cover shared folders, escapes and invalid UTF-8 in the folder or the name, paths
    // that do not end in their name, doubled slashes and repeated photos; each must give the bytes
    // that writing photo by photo gives.
    const std::vector<std::vector<Photo>> cases = {
        {},
        {{"a.jpg", "/x/a.jpg", 1}},
        {{"a.jpg", "/x/a.jpg", 1}, {"b.jpg", "/x/b.jpg", 2}, {"c.jpg", "/y/c.jpg", 3}, {"d.jpg", "/x/d.jpg", 4}},
        // escapes and ill-formed bytes in the folder, the name or both
        {{"q\"1.jpg", "/sh\"oot\\/q\"1.jpg", 5}, {"t\t.jpg", "/sh\"oot\\/t\t.jpg", 6}},
        {{"\xC3\xA9.jpg", "/d\xE2\x82/\xC3\xA9.jpg", 7}, {"\xFF.jpg", "/d\xE2\x82/\xFF.jpg", 8}},
        // paths that are not a folder and the name: written whole
        {{"a.jpg", "a.jpg", 9}, {"a.jpg", "/x/ba.jpg", 10}, {"a.jpg", "/x/a.jpg/", 11}, {"", "/x/", 12}},
        {{"a.jpg", "/x/a.jpg", 13}, {"a.jpg", "/x/a.jpg", 14}, {"b.jpg", "/x//b.jpg", 15}, {"b.jpg", "//b.jpg", 16}},
    };
    for (const auto& photos : cases) {
        // The expected text is built with write_photo_json itself, comma-separated inside
        // brackets, so the test sets no escaping rule of its own.
        std::string expected = "[";
        for (std::size_t i = 0; i < photos.size(); ++i) {
            if (i > 0) expected += ',';
            write_photo_json(expected, photos[i]);
        }
        expected += ']';
        // Starting from prefix checks that the list writer appends to out instead of replacing it.
        std::string out = "prefix";
        write_photo_list_json(out, photos);
        EXPECT_EQ(out, "prefix" + expected);
    }
}

TEST(RecordWriting, SessionNamesInByteOrderAndStringsEscapedCompactly) {
    Session s;
    s.version = 3;
    // The keys are set in an order unlike the written one, so the output order can only come from
    // sorting.
    s.photos["img_1.jpg"].level = "coeur";
    s.photos["IMG_2.jpg"].social = true;
    // Tab, carriage return and line feed get their short escapes, 0x1F becomes a u001f escape, and
    // / and 0x7F are written as they are.
    s.photos["\xC3\xA9t\xC3\xA9.jpg"].comment = "tab\there/\x7F\x1F\r\n";
    // A blank mark still keeps its photo name and writes as {}.
    s.photos["z.jpg"] = Mark{};
    EXPECT_EQ(show(s),
              "{\"version\":3,\"photos\":{\"IMG_2.jpg\":{\"social\":true},\"img_1.jpg\":{\"level\":\"coeur\"},"
              "\"z.jpg\":{},\"\xC3\xA9t\xC3\xA9.jpg\":{\"comment\":\"tab\\there/\x7F\\u001f\\r\\n\"}}}");
    // A default Session writes version 1 with an empty photo map.
    EXPECT_EQ(show(Session{}), R"({"version":1,"photos":{}})");
}

}  // namespace
}  // namespace mf
