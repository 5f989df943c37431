// Reading the session file as a folder's opening does (it never fails and
// drops only marks that cannot be read) and its pretty layout.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unicode/uchar.h>

#include <string>

#include "app/records_json.hpp"
#include "app/session_file.hpp"
#include "app/session_set_aside.hpp"
#include "support/scratch_folder.hpp"

namespace mf {
namespace {

using test::ScratchFolder;

// The compact form every unusable file opens as: version 1 and no photos.
constexpr const char* kEmpty = R"({"version":1,"photos":{}})";

std::string compact(const Session& s) {
    std::string out;
    write_session_json(out, s);
    return out;
}

// The session a folder opens with.
std::string opened(const std::string& folder) { return compact(open_session_file(folder).session); }

// Writes the given bytes as the session file in a fresh scratch folder and returns what opening
// that folder gives.
std::string read_file_text(const std::string& bytes) {
    ScratchFolder dir;
    dir.write(".morrowfell.json", bytes);
    return opened(dir.path());
}

// Each text here must open as kEmpty. The cases cover a missing or badly formed version (only a
// bare integer in 0..4294967295 counts, so 1e0, 07 and 1.5 fail) and repeated session members.
// They also cover trailing text or a NUL after the value, ill-formed UTF-8 or a lone surrogate
// even inside ignored members, raw control characters, NaN, numbers beyond double range, and
// comments.
TEST(ReadSessionFile, UnusableFilesGiveTheEmptySession) {
    const std::string cases[] = {
        "",
        "null",
        "\xEF\xBB\xBF{\"version\":1,\"photos\":{\"a\":{\"level\":\"coeur\"}}}",  // byte-order mark
        R"({"photos":{}})",                                                      // no version
        R"({"version":-1})",
        R"({"version":1.5})",
        R"({"version":4294967296})",
        R"({"version":1e0})",
        R"({"version":07})",
        R"({"version":"1"})",
        R"({"version":1,"version":1})",
        R"({"version":1,"photos":{},"photos":{}})",
        R"({"version":1},)",
        R"({"version":1} x)",
        std::string("{\"version\":2}\0", 14),
        R"({"version":2)",
        R"([])",
        R"([1,{},3])",
        R"([1,[]])",
        R"({"version":2,"photos":[]})",
        R"({"version":2,"photos":null})",
        R"({"version":2,"photos":{"a":null},"version":2})",  // a bad mark does not save a bad session
        R"({"version":2,"photos":{"a\ud800":{}}})",          // lone surrogate
        "{\"version\":2,\"photos\":{\"a\xFF\":{}}}",         // ill-formed UTF-8
        "{\"version\":2,\"x\":\"\xC3\"}",
        "{\"version\":2,\"x\":\"a\tb\"}",  // raw control character
        R"({"version":2,"x":[1,2)",
        R"({"version":2} {"version":3})",
        R"({"version":2,"x":NaN})",
        R"({"version":2,"x":1e400})",
        R"({"version":2,/*c*/"x":1})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read_file_text(text), kEmpty);
    }
}

// Accepted inputs include the array form [version, photos], surrounding whitespace, version 0 and
// 4294967295, and repeated unknown members. The output is normalised: photos are ordered by name,
// marks are written in object form, social false and unknown mark members are dropped, and a level
// keeps its case ("PEUT"). A repeated name keeps its later readable mark, as the "a" row shows.
TEST(ReadSessionFile, UsableFilesAreReadWhole) {
    struct Row {
        std::string text;
        const char* session;
    };
    const Row rows[] = {
        {R"({"version":1})", R"({"version":1,"photos":{}})"},
        {R"([3])", R"({"version":3,"photos":{}})"},
        {R"([3,{"a.jpg":{"level":"coeur"}}])", R"({"version":3,"photos":{"a.jpg":{"level":"coeur"}}})"},
        {" \t\r\n{\"version\":2}\n\t ", R"({"version":2,"photos":{}})"},
        {R"({"version":0,"photos":{}})", R"({"version":0,"photos":{}})"},
        {R"({"version":4294967295})", R"({"version":4294967295,"photos":{}})"},
        {R"({"x":null,"version":2,"x":[1,{"y":[[[[[]]]]]}],"photos":{},"z":"\ud83d\ude00"})",
         R"({"version":2,"photos":{}})"},
        // Reading drops nothing: blank marks stay until the next save.
        {R"({"version":1,"photos":{"b":{},"a":{"comment":"  ","social":false}}})",
         R"({"version":1,"photos":{"a":{"comment":"  "},"b":{}}})"},
        {R"({"photos":{"a":{"level":"coeur"},"a":["non"]},"version":9})",
         R"({"version":9,"photos":{"a":{"level":"non"}}})"},
        {R"({"version":1,"photos":{"a":[null,"c\u00e9\n",["x@y"],true],"b":{"level":"PEUT","other":{}}}})",
         "{\"version\":1,\"photos\":{\"a\":{\"comment\":\"c\xC3\xA9\\n\",\"emails\":[\"x@y\"],\"social\":true},"
         "\"b\":{\"level\":\"PEUT\"}}}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(read_file_text(r.text), r.session);
    }
}

// Before, any one of these marks emptied the whole session.
TEST(ParseSessionText, BadMarksAreLeftOutAndTheOthersKept) {
    // The mark text placed for b.jpg, how many marks parse_session_text must report as left out,
    // and the photos expected afterwards.
    struct Row {
        const char* mark;  // the mark of b.jpg, between two good ones
        std::size_t left_out;
        const char* photos;
    };
    // The photos expected when b.jpg is left out: its two neighbours, untouched.
    const char* around = R"({"a.jpg":{"level":"coeur"},"c.jpg":{"comment":"x"}})";
    // A mark is left out when its shape does not read or any member is mistyped or repeated. An
    // array form is left out when its first element is not null or a string, or when it has five
    // elements. A null level reads as no level, and unknown members are ignored.
    const Row rows[] = {
        {"null", 1, around},
        {"7", 1, around},
        {R"("coeur")", 1, around},
        {"true", 1, around},
        {R"({"level":7})", 1, around},
        {R"({"level":["coeur"]})", 1, around},
        {R"({"level":{}})", 1, around},
        {R"({"comment":null})", 1, around},
        {R"({"comment":3})", 1, around},
        {R"({"emails":"x@y"})", 1, around},
        {R"({"emails":["x@y",null]})", 1, around},
        {R"({"emails":[["x@y"]]})", 1, around},
        {R"({"social":"yes"})", 1, around},
        {R"({"social":null})", 1, around},
        {R"({"level":"coeur","level":"non"})", 1, around},
        {R"({"social":true,"comment":"x","social":true})", 1, around},
        {R"([7])", 1, around},
        {R"(["coeur","x",[],true,1])", 1, around},
        // Marks that read by the record rules stay, whatever they look like.
        {R"({"level":null})", 0, R"({"a.jpg":{"level":"coeur"},"b.jpg":{},"c.jpg":{"comment":"x"}})"},
        {R"({"level":"COEUR","other":[1,{"x":null}]})", 0,
         R"({"a.jpg":{"level":"coeur"},"b.jpg":{"level":"COEUR"},"c.jpg":{"comment":"x"}})"},
        {R"([null,"y",["x@y"]])", 0,
         R"({"a.jpg":{"level":"coeur"},"b.jpg":{"comment":"y","emails":["x@y"]},"c.jpg":{"comment":"x"}})"},
    };
    for (const Row& r : rows) {
        const std::string text = std::string(R"({"version":1,"photos":{"a.jpg":{"level":"coeur"},"b.jpg":)") + r.mark +
                                 R"(,"c.jpg":{"comment":"x"}}})";
        SCOPED_TRACE(text);
        // parse_session_text still returns a session when marks are bad; left_out counts the marks
        // it dropped.
        const auto content = parse_session_text(text);
        ASSERT_TRUE(content.has_value()) << content.error();
        EXPECT_EQ(content->left_out, r.left_out);
        EXPECT_EQ(compact(content->session), std::string(R"({"version":1,"photos":)") + r.photos + "}");
    }
}

// Covers leaving out in the array form and with the version after the photos. For a repeated name,
// whichever of its marks reads is kept, and the one that does not read is counted in left_out.
TEST(ParseSessionText, LeavingOutWorksInEveryShapeAndKeepsTheReadableMarkOfAName) {
    struct Row {
        const char* text;
        std::size_t left_out;
        const char* session;
    };
    const Row rows[] = {
        {R"([4,{"a":null,"b":{"social":true}}])", 1, R"({"version":4,"photos":{"b":{"social":true}}})"},
        {R"({"photos":{"a":1,"b":2},"version":3})", 2, R"({"version":3,"photos":{}})"},
        // A name given twice keeps its later mark when that one can be read...
        {R"({"version":1,"photos":{"a":{"level":7},"a":{"level":"non"}}})", 1,
         R"({"version":1,"photos":{"a":{"level":"non"}}})"},
        // ...and its earlier one when the later cannot.
        {R"({"version":1,"photos":{"a":{"level":"non"},"a":{"level":7}}})", 1,
         R"({"version":1,"photos":{"a":{"level":"non"}}})"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const auto content = parse_session_text(r.text);
        ASSERT_TRUE(content.has_value()) << content.error();
        EXPECT_EQ(content->left_out, r.left_out);
        EXPECT_EQ(compact(content->session), r.session);
    }
}

TEST(ReadSessionFile, DeeplyNestedIgnoredValueIsReadWithoutExhaustingTheStack) {
    // Two hundred thousand nested brackets inside the ignored member "x" must be skipped and the
    // photos after them still read. The same nest left unclosed must still give kEmpty rather than
    // crash.
    const std::size_t depth = 200'000;
    const std::string text = "{\"version\":5,\"x\":" + std::string(depth, '[') + std::string(depth, ']') +
                             ",\"photos\":{\"a\":{\"social\":true}}}";
    EXPECT_EQ(read_file_text(text), R"({"version":5,"photos":{"a":{"social":true}}})");
    EXPECT_EQ(read_file_text("{\"version\":5,\"x\":" + std::string(depth, '[')), kEmpty);
}

// A folder with no file, a path that does not exist, and a session file that is a directory all
// give the empty session.
TEST(ReadSessionFile, MissingOrNonRegularFileGivesTheEmptySession) {
    ScratchFolder dir;
    EXPECT_EQ(opened(dir.path()), kEmpty);
    EXPECT_EQ(opened(dir.file("gone")), kEmpty);
    ASSERT_EQ(::mkdir(dir.file(".morrowfell.json").c_str(), 0755), 0);
    EXPECT_EQ(opened(dir.path()), kEmpty);

    ScratchFolder fifo_dir;  // a pipe must not block the opening of a folder
    // On POSIX, opening a FIFO for reading blocks until a writer appears, so the reader must
    // refuse the FIFO rather than wait on it.
    ASSERT_EQ(::mkfifo(fifo_dir.file(".morrowfell.json").c_str(), 0644), 0);
    EXPECT_EQ(opened(fifo_dir.path()), kEmpty);
}

// try_read_session_file has three outcomes: an error string, no session (an empty optional), or
// content. A link to a regular file is read and a dangling link counts as no session. A link to a
// FIFO or a folder is an error that names the link's path, not the target.
TEST(TryReadSessionFile, LinksAreFollowedToARegularFileOnly) {
    ScratchFolder dir, elsewhere;
    elsewhere.write("kept.json", R"({"version":3,"photos":{}})");
    ASSERT_EQ(::mkfifo(elsewhere.file("fifo").c_str(), 0644), 0);
    struct Case {
        std::string target;  // what .morrowfell.json links to
        std::string expected;
    };
    const Case cases[] = {
        {elsewhere.file("kept.json"), R"({"version":3,"photos":{}})"},
        {elsewhere.file("gone.json"), "no session"},
        {elsewhere.file("fifo"), "error " + dir.file(".morrowfell.json") + ": a FIFO, not a regular file"},
        {elsewhere.path(), "error " + dir.file(".morrowfell.json") + ": a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        ::unlink(dir.file(".morrowfell.json").c_str());
        dir.symlink(c.target, ".morrowfell.json");
        const auto read = try_read_session_file(dir.path());
        EXPECT_EQ(!read   ? "error " + read.error()
                  : *read ? compact((*read)->session)
                          : "no session",
                  c.expected)
            << c.target;
    }
}

// C string calls would cut this path at the NUL and reach the real folder, which holds a readable
// file; kEmpty shows the NUL makes the whole path unusable instead.
TEST(ReadSessionFile, FolderWithANulByteReadsNothing) {
    ScratchFolder dir;
    dir.write(".morrowfell.json", R"([4])");
    EXPECT_EQ(opened(dir.path() + std::string("\0", 1) + "/x"), kEmpty);
}

// A trailing separator must not break the path joined to the file name.
TEST(ReadSessionFile, FolderWithTrailingSeparatorFindsTheFile) {
    ScratchFolder dir;
    dir.write(".morrowfell.json", R"([4])");
    EXPECT_EQ(opened(dir.path() + "/"), R"({"version":4,"photos":{}})");
}

// ---- layout ----------------------------------------------------------------

Mark full_mark() {
    // All four members are set, so the layout test shows each of them and their order.
    Mark m;
    m.level = "coeur";
    m.comment = "Belle lumi\xC3\xA8re";
    m.emails = {"anna@example.com", "ben@example.com"};
    m.social = true;
    return m;
}

// The 34 bytes are "{\n" (2), the version line (16) and the photos line (15), then "}", with no
// final newline. A session holding only blank marks (no members, a whitespace-only comment, social
// false) is written the same way, because blank marks are dropped.
TEST(SessionFileText, EmptySessionIsThe34ByteFile) {
    const std::string expected = "{\n  \"version\": 1,\n  \"photos\": {}\n}";
    EXPECT_EQ(expected.size(), 34u);
    EXPECT_EQ(session_file_text(Session{}), expected);

    Session blanks;
    blanks.photos["a.jpg"] = Mark{};
    blanks.photos["b.jpg"].comment = " \n\t\xE3\x80\x80";
    blanks.photos["c.jpg"].social = false;
    EXPECT_EQ(session_file_text(blanks), expected);
}

// Each level is indented by two more spaces, each e-mail sits on its own line, and members come in
// the order level, comment, emails, social.
TEST(SessionFileText, FullMarkIsTheFourteenLineLayout) {
    Session s;
    s.photos["IMG_0001.jpg"] = full_mark();
    EXPECT_EQ(session_file_text(s),
              "{\n"
              "  \"version\": 1,\n"
              "  \"photos\": {\n"
              "    \"IMG_0001.jpg\": {\n"
              "      \"level\": \"coeur\",\n"
              "      \"comment\": \"Belle lumi\xC3\xA8re\",\n"
              "      \"emails\": [\n"
              "        \"anna@example.com\",\n"
              "        \"ben@example.com\"\n"
              "      ],\n"
              "      \"social\": true\n"
              "    }\n"
              "  }\n"
              "}");
}

// Names are ordered by bytes, so "IMG_2.jpg" comes before "img_1.jpg". Quotes, backslashes, tabs
// and newlines are escaped. An empty level still counts as set, and a whitespace comment stays
// when social is set; version 0 is written as it stands.
TEST(SessionFileText, MembersOmittedOrderedAndEscaped) {
    Session s;
    s.version = 7;
    s.photos["img_1.jpg"].level = "coeur";
    s.photos["IMG_2.jpg"].emails = {"x@y"};
    s.photos["q\"b\\.jpg"].comment = "a\tb";
    s.photos["spaces.jpg"].comment = "  \n ";
    s.photos["spaces.jpg"].social = true;
    s.photos["z\xC3\xA9.jpg"].level = "";
    s.photos["gone.jpg"].comment = "\xE2\x80\x83";  // blank: dropped
    EXPECT_EQ(session_file_text(s),
              "{\n"
              "  \"version\": 7,\n"
              "  \"photos\": {\n"
              "    \"IMG_2.jpg\": {\n"
              "      \"emails\": [\n"
              "        \"x@y\"\n"
              "      ]\n"
              "    },\n"
              "    \"img_1.jpg\": {\n"
              "      \"level\": \"coeur\"\n"
              "    },\n"
              "    \"q\\\"b\\\\.jpg\": {\n"
              "      \"comment\": \"a\\tb\"\n"
              "    },\n"
              "    \"spaces.jpg\": {\n"
              "      \"comment\": \"  \\n \",\n"
              "      \"social\": true\n"
              "    },\n"
              "    \"z\xC3\xA9.jpg\": {\n"
              "      \"level\": \"\"\n"
              "    }\n"
              "  }\n"
              "}");
    Session zero;
    zero.version = 0;
    EXPECT_EQ(session_file_text(zero), "{\n  \"version\": 0,\n  \"photos\": {}\n}");
}

// Encodes one code point as UTF-8 without checking it; for example 0xE9 gives 0xC0|3 = 0xC3 and
// then 0x80|0x29 = 0xA9. Callers skip surrogates.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(BlankMark, WhiteSpaceIsExactlyTheUnicodeProperty) {
    // Walks every Unicode scalar value. The space and newline around c are blank either way, so
    // the result depends on c alone and must match ICU's White_Space property.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates have no well-formed UTF-8 form, so they are skipped.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        Mark m;
        m.comment = " " + utf8(c) + "\n";
        ASSERT_EQ(is_blank_mark(m), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))))
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(BlankMark, AnythingSetKeepsTheMark) {
    // Any level (even empty), any e-mail (even empty) or social true keeps a mark. So does a
    // comment with non-whitespace, truncated or ill-formed UTF-8, a zero-width character or a NUL.
    EXPECT_TRUE(is_blank_mark(Mark{}));
    Mark level;
    level.level = "";
    EXPECT_FALSE(is_blank_mark(level));
    Mark email;
    email.emails = {""};
    EXPECT_FALSE(is_blank_mark(email));
    Mark social;
    social.social = true;
    EXPECT_FALSE(is_blank_mark(social));
    for (const std::string comment :
         {"x", " \xFF ", "\xE2\x80", "\xC2", "\xE2\x80\x8B" /* zero width space */, "\xEF\xBB\xBF", "\0"}) {
        Mark m;
        m.comment = comment;
        // The "\0" literal converts to an empty std::string, so it is replaced here by a one-byte
        // NUL.
        if (m.comment.empty()) m.comment = std::string("\0", 1);
        EXPECT_FALSE(is_blank_mark(m)) << testing::PrintToString(m.comment);
    }
}

// Reading a written file gives back the session exactly, including control characters, repeated
// and empty e-mails and non-ASCII names. Writing what was read reproduces the first file's bytes.
TEST(SessionFile, ReadWriteReadIsUnchanged) {
    Session s;
    s.version = 7;  // kept as sent, not checked against 1
    s.photos["IMG_0001.jpg"] = full_mark();
    s.photos["b\"\\/\x7F.png"].comment = "\x01\x1F\b\f\r\n\t line \xF0\x9F\x93\xB7 ";
    s.photos["c.jpg"].level = "peut";
    s.photos["d.jpg"].emails = {"a@b", "a@b", ""};
    s.photos["\xE6\x97\xA5.jpg"].social = true;

    ScratchFolder dir;
    ASSERT_TRUE(write_session_file(dir.path(), s));
    const std::string first_bytes = dir.read(".morrowfell.json");
    const Session first = open_session_file(dir.path()).session;
    EXPECT_EQ(compact(first), compact(s));
    ASSERT_TRUE(write_session_file(dir.path(), first));
    EXPECT_EQ(dir.read(".morrowfell.json"), first_bytes);
    EXPECT_EQ(opened(dir.path()), compact(s));
}

}  // namespace
}  // namespace mf
