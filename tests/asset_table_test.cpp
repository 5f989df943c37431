// The embedded front end: every file of the build output is in the table
// under its URL path and comes back byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "framework/assets.hpp"

namespace fs = std::filesystem;
using mf::fw::Asset;

namespace {

// Reads in binary mode so that no newline translation changes the bytes compared with the table's
// content.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds the table key by joining each part of the path below MF_DIST_DIR with a leading slash, so
// dist/assets/x.js becomes "/assets/x.js" and a top-level file becomes "/index.html".
std::string key_of(const fs::path& file) {
    std::string key;
    for (const auto& part : fs::relative(file, MF_DIST_DIR)) key += "/" + part.string();
    return key;
}

// Returns an empty string both for a missing asset and for one that fails to decompress; callers
// only check for emptiness.
std::string asset_text(std::string_view path) {
    const Asset* a = mf::fw::find_asset(path);
    if (!a) return {};
    auto bytes = mf::fw::decompress_asset(*a);
    return bytes ? *bytes : std::string();
}

TEST(AssetTable, HoldsEveryBuiltFileByteForByte) {
    ASSERT_TRUE(fs::is_directory(MF_DIST_DIR)) << MF_DIST_DIR;
    std::set<std::string> on_disk;
    // This loop checks that each file on disk is in the table; the set comparison after it catches
    // table entries with no file on disk.
    for (const auto& e : fs::recursive_directory_iterator(MF_DIST_DIR)) {
        if (!e.is_regular_file()) continue;
        std::string key = key_of(e.path());
        on_disk.insert(key);
        const Asset* a = mf::fw::find_asset(key);
        ASSERT_NE(a, nullptr) << key << " missing from the table";
        auto bytes = mf::fw::decompress_asset(*a);
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ(*bytes, read_file(e.path())) << key;
        // The size stored in the entry must equal the decompressed length, not the compressed one.
        EXPECT_EQ(a->size, bytes->size());
    }
    std::set<std::string> in_table;
    for (const Asset& a : mf::fw::asset_table()) {
        // insert().second is false when the path was already seen, which marks a duplicate key.
        EXPECT_TRUE(in_table.insert(std::string(a.path)).second) << "duplicate key " << a.path;
    }
    EXPECT_EQ(in_table, on_disk);
    EXPECT_TRUE(in_table.contains("/index.html"));
}

TEST(AssetTable, LookupIsExact) {
    // The lookup does no normalising. A leading slash is required, case matters, and a trailing
    // slash, a query, a doubled slash or a "." segment all make it miss.
    for (const char* path : {"/nope.html", "index.html", "/index.html/", "/INDEX.HTML", "/assets", "/assets/", "", "/",
                             "/index.html?x=1", "//index.html", "/./index.html"})
        EXPECT_EQ(mf::fw::find_asset(path), nullptr) << path;
}

// The page names its script and style sheet, and the style sheet its fonts,
// by absolute paths that must all be in the table.
TEST(AssetTable, EveryReferencedFileIsPresent) {
    std::string page = asset_text("/index.html");
    ASSERT_FALSE(page.empty());
    // Matches only double-quoted src or href values that start with /assets/, and captures the
    // path.
    std::regex ref(R"re((?:src|href)="(/assets/[^"]+)")re");
    int refs = 0;
    // refs grows in the loop's increment, so it counts every reference matched.
    for (std::sregex_iterator it(page.begin(), page.end(), ref), end; it != end; ++it, ++refs) {
        std::string path = (*it)[1];
        ASSERT_NE(mf::fw::find_asset(path), nullptr) << path;
        if (path.ends_with(".css")) {
            std::string css = asset_text(path);
            // The quote inside url() is optional, and the captured path stops at a closing
            // parenthesis or a quote.
            std::regex url(R"re(url\((?:"|')?(/assets/[^)"']+))re");
            for (std::sregex_iterator u(css.begin(), css.end(), url); u != end; ++u)
                EXPECT_NE(mf::fw::find_asset((*u)[1].str()), nullptr) << (*u)[1];
        }
    }
    EXPECT_GE(refs, 2) << "the page names no script or style sheet";
}

TEST(AssetTable, DamagedStreamIsAnError) {
    const Asset* page = mf::fw::find_asset("/index.html");
    ASSERT_NE(page, nullptr);
    // Keeps the first half of the compressed bytes; decompressing a stream cut short like this
    // must report an error.
    std::string cut(reinterpret_cast<const char*>(page->brotli.data()), page->brotli.size() / 2);
    Asset truncated{page->path, {reinterpret_cast<const unsigned char*>(cut.data()), cut.size()}, page->size};
    EXPECT_FALSE(mf::fw::decompress_asset(truncated));
    // Uses the intact stream but declares one byte too many, so a size mismatch alone must also
    // fail.
    Asset wrong_size{page->path, page->brotli, page->size + 1};
    EXPECT_FALSE(mf::fw::decompress_asset(wrong_size));
}

TEST(AssetTable, ContentTypeByExtension) {
    struct {
        const char* path;
        const char* type;
    } cases[] = {{"/index.html", "text/html"},
                 {"/assets/index-abc.js", "text/javascript"},
                 {"/assets/index-abc.css", "text/css"},
                 {"/assets/inter-latin-wght-normal-x.woff2", "font/woff2"},
                 {"/assets/unknown.bin", "application/octet-stream"},
                 {"/assets/noext", "application/octet-stream"}};
    // The type comes from the extension; an unknown extension or none at all gives
    // application/octet-stream.
    for (const auto& c : cases) EXPECT_EQ(mf::fw::asset_content_type(c.path), c.type) << c.path;
}

}  // namespace
