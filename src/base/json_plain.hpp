#pragma once
// Many bytes of string text at a time: whether any of them needs a closer
// look when a JSON string is read or written (a quotation mark, a reverse
// solidus, a control character or a non-ASCII byte). Plain runs are passed
// in blocks of sixteen (SSE2) or words of eight, not byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline bool json_byte_needs_look(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

// The first position from `i` on (or `n`) of a byte that needs a look.
// Sixteen bytes at a time while sixteen are left: the string's closing quote
// is then found in the same step as a short string's text.
inline std::size_t json_plain_end(const char* data, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i solidus = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // Signed: a byte of 0x80 and above is below 0x20 too.
        const __m128i look =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, solidus)), _mm_cmplt_epi8(v, space));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(look));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
        i += 16;
    }
#endif
    i = json_plain_words_end(data, i, n);
    while (i < n && !json_byte_needs_look(static_cast<unsigned char>(data[i]))) ++i;
    return i;
}

// In text already checked: the first position from `i` on (or `n`) of a
// quotation mark or a reverse solidus, all a string's end depends on.
inline std::size_t json_quote_or_solidus(const char* data, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i solidus = _mm_set1_epi8('\\');
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, solidus))));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
        i += 16;
    }
#endif
    while (i < n && data[i] != '"' && data[i] != '\\') ++i;
    return i;
}

}  // namespace mf
