// Build step: turns config/app.json and the first icon (a PNG) into a C++
// source defining mf::fw::app_config(). Usage: gen_config <config dir> <out.cpp>
// The output is only rewritten when its text changes.

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "generated_source.hpp"

namespace fs = std::filesystem;
using mf::tools::read_file;
using mf::tools::write_if_changed;
using nlohmann::json;

namespace {

// A C++ string literal; every non-ASCII or special byte as an octal escape.
std::string literal(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::uint32_t parse_colour(const std::string& s) {
    if (s.size() != 7 && s.size() != 9) throw std::runtime_error("bad colour " + s);
    if (s[0] != '#') throw std::runtime_error("bad colour " + s);
    std::uint32_t v = std::stoul(s.substr(1), nullptr, 16);
    return s.size() == 7 ? (v << 8) | 0xFF : v;
}

std::vector<unsigned char> read_rgba(const fs::path& p, int& w, int& h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, p.c_str())) throw std::runtime_error(p.string() + ": " + img.message);
    img.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr))
        throw std::runtime_error(p.string() + ": " + img.message);
    w = static_cast<int>(img.width);
    h = static_cast<int>(img.height);
    return px;
}

std::string generate(const fs::path& dir) {
    json cfg = json::parse(read_file(dir / "app.json"));
    const json& win = cfg.at("windows").at(0);
    if (win.at("label").get<std::string>() != "main") throw std::runtime_error("first window must be main");
    const auto icons = cfg.at("icons").get<std::vector<std::string>>();
    if (icons.empty()) throw std::runtime_error("no icon");
    int w = 0, h = 0;
    auto rgba = read_rgba(dir / icons.front(), w, h);

    std::ostringstream o;
    o << "// Generated from config/ by tools/gen_config.cpp. Do not edit.\n"
         "#include \"framework/app_config.hpp\"\n\nnamespace mf::fw {\nnamespace {\n\n";
    o << "constexpr std::string_view kAuthors[] = {";
    for (const auto& a : cfg.at("authors")) o << literal(a.get<std::string>()) << ", ";
    o << "};\n\nalignas(4) constexpr unsigned char kIcon[] = {";
    for (std::size_t i = 0; i < rgba.size(); ++i) o << (i % 16 ? " " : "\n    ") << int(rgba[i]) << ",";
    o << "\n};\n\n}  // namespace\n\nconst AppConfig& app_config() {\n"
         "    static const AppConfig config{\n";
    o << "        .product_name = " << literal(cfg.at("productName")) << ",\n";
    o << "        .package_name = " << literal(cfg.at("packageName")) << ",\n";
    o << "        .version = " << literal(cfg.at("version")) << ",\n";
    o << "        .identifier = " << literal(cfg.at("identifier")) << ",\n";
    o << "        .description = " << literal(cfg.at("description")) << ",\n";
    o << "        .authors = kAuthors,\n";
    o << "        .main_window = {\n";
    o << "            .label = " << literal(win.at("label")) << ",\n";
    o << "            .url = " << literal(win.value("url", "index.html")) << ",\n";
    o << "            .title = " << literal(win.at("title")) << ",\n";
    o << "            .width = " << win.value("width", 800.0) << ",\n";
    o << "            .height = " << win.value("height", 600.0) << ",\n";
    o << "            .min_width = " << win.value("minWidth", 0.0) << ",\n";
    o << "            .min_height = " << win.value("minHeight", 0.0) << ",\n";
    o << "            .center = " << (win.value("center", false) ? "true" : "false") << ",\n";
    o << "            .background_rgba = 0x" << std::hex << parse_colour(win.value("backgroundColor", "#FFFFFF"))
      << std::dec << "u,\n";
    o << "        },\n";
    o << "        .icon_width = " << w << ",\n        .icon_height = " << h << ",\n";
    o << "        .icon_rgba = kIcon,\n    };\n    return config;\n}\n\n}  // namespace mf::fw\n";
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gen_config <config dir> <out.cpp>\n";
        return 2;
    }
    try {
        write_if_changed(argv[2], generate(argv[1]));
    } catch (const std::exception& e) {
        std::cerr << "gen_config: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
