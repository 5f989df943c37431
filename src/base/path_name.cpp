/*
 * Splits and joins slash-separated path text purely as strings. last_component walks back over
 * empty and "." parts, the extension helpers share one rule for where an extension's dot sits, and
 * folder_of and join_path build folder text without touching the file system.
 */
#include "base/path_name.hpp"

namespace mf {

std::string_view last_component(std::string_view path) {
    while (!path.empty()) {
        const auto slash = path.rfind('/');
        const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // E.g. "a/b/./" tries "", then ".", then returns "b"; a last real part of ".." gives
        // empty.
        if (!part.empty() && part != ".") return part == ".." ? std::string_view() : part;
        if (slash == std::string_view::npos) break;
        path = path.substr(0, slash);
    }
    return {};
}

std::string join_path(const std::string& folder, const std::string& name) {
    std::string out;
    out.reserve(folder.size() + 1 + name.size());
    out.append(folder);
    if (!out.ends_with('/')) out += '/';
    out += name;
    return out;
}

namespace {

// The position of the "." that starts the extension, or npos.
std::size_t extension_dot(std::string_view name) {
    const auto dot = name.rfind('.');
    // A dot at position 0 starts a hidden name rather than an extension, so ".bashrc" has none,
    // while "a.tar.gz" has "gz".
    return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::string_view file_extension(std::string_view name) {
    const auto dot = extension_dot(name);
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string_view file_stem(std::string_view name) {
    const auto dot = extension_dot(name);
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

bool extension_is(std::string_view extension, std::string_view expected) {
    if (extension.size() != expected.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i]) return false;
    }
    return true;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace mf
