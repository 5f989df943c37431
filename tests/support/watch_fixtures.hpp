#pragma once
// Small fixtures for the folder-watch tests: photo bytes with or without
// their end markers, and waiting with a deadline.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace mf::test {

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline void append_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot append to " + path);
}

// A JPEG as the readiness check reads it: SOI, a JFIF APP0, a scan header,
// `body` bytes of entropy-coded data (never FF), then EOI unless `with_end`
// is false (a truncated photo).
inline std::string jpeg_bytes(std::size_t body = 1000, bool with_end = true) {
    std::string s("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x02\x00\x00\x01\x00\x01\x00\x00", 20);
    s += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    for (std::size_t i = 0; i < body; ++i) s += static_cast<char>('A' + i % 26);
    if (with_end) s += std::string("\xFF\xD9", 2);
    return s;
}

// A PNG as the readiness check reads it: the signature, then chunks (IHDR,
// one IDAT of `body` bytes, IEND), so its last 12 bytes are the IEND chunk.
// CRCs are not computed.
inline std::string png_bytes(std::size_t body = 200) {
    auto chunk = [](const char* type, const std::string& data) {
        const auto n = static_cast<std::uint32_t>(data.size());
        std::string c{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                      static_cast<char>(n)};
        return c + type + data + std::string("\xAE\x42\x60\x82", 4);
    };
    std::string data;
    for (std::size_t i = 0; i < body; ++i) data += static_cast<char>('a' + i % 26);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", std::string(13, '\0')) + chunk("IDAT", data) +
           chunk("IEND", "");
}

// Polls `done` every few milliseconds until it holds or the deadline passes.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace mf::test
