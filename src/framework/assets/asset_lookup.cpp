/*
 * Finds built front-end files in the generated table, inflates each into a buffer of its recorded
 * size and picks a content type from the file name.
 */
#include <brotli/decode.h>

#include <memory>

#include "framework/assets.hpp"

namespace mf::fw {

const Asset* find_asset(std::string_view path) {
    // A linear scan over the table; the first entry with the exact path wins.
    for (const Asset& a : asset_table())
        if (a.path == path) return &a;
    return nullptr;
}

std::expected<std::string, std::string> decompress_asset(const Asset& asset) {
    // The buffer holds exactly the recorded size; the decoder fails when the stream needs more
    // room, and out_size is overwritten with the bytes actually produced.
    std::string out(asset.size, '\0');
    std::size_t out_size = out.size();
    // One extra byte of capacity would let a longer stream pass unnoticed, so the
    // size is checked exactly.
    auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &out_size,
                                          reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size)
        return std::unexpected("damaged asset " + std::string(asset.path));
    return out;
}

std::string_view asset_content_type(std::string_view path) {
    auto ends = [&](std::string_view ext) { return path.ends_with(ext); };
    // Matched by suffix, case-sensitive, first hit wins; an unknown suffix gets
    // application/octet-stream.
    if (ends(".html")) return "text/html";
    if (ends(".js")) return "text/javascript";
    if (ends(".css")) return "text/css";
    if (ends(".woff2")) return "font/woff2";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".png")) return "image/png";
    if (ends(".json")) return "application/json";
    return "application/octet-stream";
}

}  // namespace mf::fw
