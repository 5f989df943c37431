// Build step: compresses every file of the built front end with Brotli and
// writes a C++ source holding the table keyed by URL path ("/index.html",
// "/assets/..."). Usage: pack_assets <dist dir> <out.cpp>
// The output is only rewritten when its text changes.

#include <brotli/encode.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generated_source.hpp"

namespace fs = std::filesystem;
using mf::tools::read_file;
using mf::tools::write_if_changed;

namespace {

bool is_text(const std::string& key) {
    for (const char* ext : {".html", ".js", ".css", ".svg", ".json", ".txt"})
        if (key.ends_with(ext)) return true;
    return false;
}

std::string compress(const std::string& data, bool text) {
    std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 64);
    size_t out_size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                               data.size(), reinterpret_cast<const uint8_t*>(data.data()), &out_size, out.data()))
        throw std::runtime_error("brotli compression failed");
    return std::string(reinterpret_cast<const char*>(out.data()), out_size);
}

// URL-path key of a file below the dist folder; only plain printable names.
std::string key_of(const fs::path& rel) {
    std::string key;
    for (const auto& part : rel) {
        std::string s = part.string();
        for (unsigned char c : s)
            if (c < 0x21 || c >= 0x7F || c == '"' || c == '\\' || c == '%' || c == '?' || c == '#')
                throw std::runtime_error("unsupported character in asset name " + rel.string());
        key += "/" + s;
    }
    return key;
}

std::string generate(const fs::path& dist) {
    if (!fs::is_regular_file(dist / "index.html"))
        throw std::runtime_error(dist.string() + " holds no index.html (build the front end first)");
    std::vector<std::pair<std::string, fs::path>> files;
    for (const auto& e : fs::recursive_directory_iterator(dist)) {
        if (!e.is_regular_file()) continue;
        files.emplace_back(key_of(fs::relative(e.path(), dist)), e.path());
    }
    std::sort(files.begin(), files.end());

    std::ostringstream o;
    o << "// Generated from the built front end by tools/pack_assets.cpp. Do not edit.\n"
         "#include \"framework/assets.hpp\"\n\nnamespace mf::fw {\nnamespace {\n\n";
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string data = read_file(files[i].second);
        sizes.push_back(data.size());
        std::string packed = compress(data, is_text(files[i].first));
        o << "// " << files[i].first << ": " << data.size() << " -> " << packed.size() << "\n";
        o << "const unsigned char kData" << i << "[] = {";
        for (std::size_t j = 0; j < packed.size(); ++j)
            o << (j % 20 ? "" : "\n") << int(static_cast<unsigned char>(packed[j])) << ",";
        o << "\n};\n\n";
    }
    o << "const Asset kTable[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        o << "    {\"" << files[i].first << "\", {kData" << i << ", sizeof kData" << i << "}, " << sizes[i] << "u},\n";
    o << "};\n\n}  // namespace\n\nstd::span<const Asset> asset_table() { return kTable; }\n\n"
         "}  // namespace mf::fw\n";
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: pack_assets <dist dir> <out.cpp>\n";
        return 2;
    }
    try {
        write_if_changed(argv[2], generate(argv[1]));
    } catch (const std::exception& e) {
        std::cerr << "pack_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
