// The project's own files, for tests that hold the code to its configuration
// and to the front end. MF_SOURCE_DIR is set for every test program by the build.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

namespace mf::test {

inline std::filesystem::path source_path(const std::string& relative) {
    return std::filesystem::path(MF_SOURCE_DIR) / relative;
}

// The whole text of a file; empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string source_text(const std::string& relative) { return file_text(source_path(relative)); }

// The version config/app.json gives the program.
inline std::string configured_version() {
    return nlohmann::json::parse(source_text("config/app.json")).at("version").get<std::string>();
}

}  // namespace mf::test
