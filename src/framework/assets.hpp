#pragma once
// The built front end compiled into the program: one Brotli stream per file,
// keyed by URL path ("/index.html", "/assets/..."). Decompressed per request.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace mf::fw {

struct Asset {
    std::string_view path;                  // "/index.html"
    std::span<const unsigned char> brotli;  // the file as one Brotli stream
    std::size_t size;                       // the file's size
};

// The whole table (generated at build time).
std::span<const Asset> asset_table();

// Exact-match lookup; nullptr when the path is not in the table.
const Asset* find_asset(std::string_view path);

// The file's bytes; an error when the stream is damaged or has the wrong size.
std::expected<std::string, std::string> decompress_asset(const Asset& asset);

// Content type by extension: text/html, text/javascript, text/css, font/woff2,
// else application/octet-stream.
std::string_view asset_content_type(std::string_view path);

}  // namespace mf::fw
