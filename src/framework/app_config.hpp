#pragma once
// The configuration compiled into the program (generated at build time from
// config/app.json and config/icons/32x32.png). Immutable for the process.

#include <cstdint>
#include <span>
#include <string_view>

namespace mf::fw {

struct WindowConfig {
    std::string_view label;
    std::string_view url;  // page inside the app origin
    std::string_view title;
    double width = 800;  // inner size, logical pixels
    double height = 600;
    double min_width = 0;  // 0: no minimum
    double min_height = 0;
    bool center = false;
    std::uint32_t background_rgba = 0xFFFFFFFF;  // 0xRRGGBBAA
};

struct AppConfig {
    std::string_view product_name;
    std::string_view package_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view description;
    std::span<const std::string_view> authors;
    WindowConfig main_window;
    // The default window icon: rows top to bottom, R G B A per pixel.
    int icon_width = 0;
    int icon_height = 0;
    std::span<const unsigned char> icon_rgba;
};

const AppConfig& app_config();

}  // namespace mf::fw
