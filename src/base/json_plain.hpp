#pragma once
// Eight bytes of string text at a time: whether any of them needs a closer
// look when a JSON string is read or written (a quotation mark, a reverse
// solidus, a control character or a non-ASCII byte). Long plain runs are
// then passed in words, not byte by byte.

#include <cstdint>
#include <cstring>

namespace mf {

// `w` holds eight bytes in memory order. A false report is possible for a
// byte after a real match (a borrow), never a miss; callers then look at the
// bytes one by one.
inline bool json_word_needs_look(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    auto zero_byte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    const std::uint64_t control = (w - kOnes * 0x20) & ~w & kHigh;
    return ((w & kHigh) | control | zero_byte(w ^ (kOnes * '"')) | zero_byte(w ^ (kOnes * '\\'))) != 0;
}

// The first position from `i` on, in steps of eight, where a word needs a look
// or fewer than eight bytes are left.
inline std::size_t json_plain_words_end(const char* data, std::size_t i, std::size_t n) {
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        if (json_word_needs_look(w)) break;
        i += 8;
    }
    return i;
}

}  // namespace mf
