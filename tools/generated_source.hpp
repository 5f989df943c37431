#pragma once
// Shared by the build-step generators: reading an input whole, and writing
// the generated source only when its text changes, so that an unchanged
// output does not make its dependants rebuild.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace mf::tools {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces `out` through a temporary file next to it unless it already holds `text`.
inline void write_if_changed(const std::filesystem::path& out, const std::string& text) {
    std::error_code ec;
    if (std::filesystem::exists(out, ec) && read_file(out) == text) return;
    std::filesystem::path tmp = out;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f.flush()) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, out);
}

}  // namespace mf::tools
