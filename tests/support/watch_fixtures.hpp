#pragma once
// Small fixtures for the folder-watch tests: photo bytes with or without
// their end markers, and waiting with a deadline.

#include <chrono>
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

// A JPEG-like body: SOI, `body` filler bytes (never FF), then EOI unless
// `with_end` is false.
inline std::string jpeg_bytes(std::size_t body = 1000, bool with_end = true) {
    std::string s("\xFF\xD8\xFF\xE0", 4);
    for (std::size_t i = 0; i < body; ++i) s += static_cast<char>('A' + i % 26);
    if (with_end) s += std::string("\xFF\xD9", 2);
    return s;
}

// A PNG-like body whose last 12 bytes are an IEND chunk (length, type, CRC).
inline std::string png_bytes(std::size_t body = 200) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    for (std::size_t i = 0; i < body; ++i) s += static_cast<char>('a' + i % 26);
    s += std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    return s;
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
