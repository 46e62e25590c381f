#pragma once

// The 16-byte UTF-8 check of Text::isValidUtf8, for scans that hold a text's blocks already (the
// JSON reader's and writer's string scans) and check them on the way rather than in a pass of
// their own. x86 only; the functions need SSSE3, which hasSsse3() tells.

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

namespace Platform::Text::detail {

// Whether the processor has SSSE3.
inline bool hasSsse3() {
    // Initialised here rather than trusted to be: a text may be checked while static objects are built.
    static const bool ssse3 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return ssse3;
}

// Sixteen bytes at a time, each byte judged with the one, two and three before it. Three tables,
// looked up by the high and the low half of the byte before and the high half of the byte itself,
// give each pair of bytes a set of faults, one bit each; a fault is present when all three lookups
// name it:
constexpr std::uint8_t tooShort = 1 << 0;       // a lead byte not followed by a continuation
constexpr std::uint8_t tooLong = 1 << 1;        // a continuation after an ASCII byte
constexpr std::uint8_t overlong3 = 1 << 2;      // E0 80..9F
constexpr std::uint8_t tooLarge = 1 << 3;       // F4 90..BF, F5..FF 90..BF
constexpr std::uint8_t surrogate = 1 << 4;      // ED A0..BF
constexpr std::uint8_t overlong2 = 1 << 5;      // C0..C1 and a continuation
constexpr std::uint8_t under90 = 1 << 6;        // F0 80..8F (overlong), F5..FF 80..8F (too large)
constexpr std::uint8_t twoContinuations = 1 << 7;  // a continuation after a continuation
// The last is a fault only where neither the byte two before starts a sequence of three or four
// nor the byte three before one of four, and those are exactly where it must be present.

struct Utf8Tables {
    __m128i byHighOfBefore;
    __m128i byLowOfBefore;
    __m128i byHigh;
};

[[gnu::target("ssse3"), gnu::always_inline]] inline __m128i highHalves(__m128i bytes) {
    return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
}

// The faults of the bytes of `block`, with `before` the block before it: zero where there is none.
[[gnu::target("ssse3"), gnu::always_inline]] inline __m128i blockFaults(const Utf8Tables& tables, __m128i block,
                                                                         __m128i before) {
    const __m128i before1 = _mm_alignr_epi8(block, before, 15);
    const __m128i special = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(tables.byHighOfBefore, highHalves(before1)),
                      _mm_shuffle_epi8(tables.byLowOfBefore, _mm_and_si128(before1, _mm_set1_epi8(0x0F)))),
        _mm_shuffle_epi8(tables.byHigh, highHalves(block)));
    // Where the byte two before is E0 or above, or the byte three before F0 or above.
    const __m128i before2 = _mm_alignr_epi8(block, before, 14);
    const __m128i before3 = _mm_alignr_epi8(block, before, 13);
    const __m128i third = _mm_or_si128(_mm_subs_epu8(before2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                                       _mm_subs_epu8(before3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80))));
    const __m128i expected = _mm_and_si128(third, _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(expected, special);
}

// The three tables, as constants.
[[gnu::target("ssse3"), gnu::always_inline]] inline Utf8Tables utf8Tables() {
    constexpr std::uint8_t anyLow = tooShort | tooLong | twoContinuations;  // faults of every low half
    const __m128i byHighOfBefore = _mm_setr_epi8(
        tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong,  // 0..7: ASCII
        static_cast<char>(twoContinuations), static_cast<char>(twoContinuations),
        static_cast<char>(twoContinuations), static_cast<char>(twoContinuations),  // 8..B: continuations
        tooShort | overlong2,                                                   // C
        tooShort,                                                               // D
        tooShort | overlong3 | surrogate,                                       // E
        tooShort | tooLarge | under90);                                         // F
    const __m128i byLowOfBefore = _mm_setr_epi8(
        static_cast<char>(anyLow | overlong3 | overlong2 | under90),  // C0, E0, F0
        static_cast<char>(anyLow | overlong2),                        // C1
        static_cast<char>(anyLow), static_cast<char>(anyLow),
        static_cast<char>(anyLow | tooLarge),                          // F4
        static_cast<char>(anyLow | tooLarge | under90), static_cast<char>(anyLow | tooLarge | under90),
        static_cast<char>(anyLow | tooLarge | under90), static_cast<char>(anyLow | tooLarge | under90),
        static_cast<char>(anyLow | tooLarge | under90), static_cast<char>(anyLow | tooLarge | under90),
        static_cast<char>(anyLow | tooLarge | under90), static_cast<char>(anyLow | tooLarge | under90),
        static_cast<char>(anyLow | tooLarge | under90 | surrogate),  // ED, FD
        static_cast<char>(anyLow | tooLarge | under90), static_cast<char>(anyLow | tooLarge | under90));
    constexpr auto continuation8 = static_cast<char>(tooLong | overlong2 | twoContinuations | overlong3 | under90);
    constexpr auto continuation9 = static_cast<char>(tooLong | overlong2 | twoContinuations | overlong3 | tooLarge);
    constexpr auto continuationAB = static_cast<char>(tooLong | overlong2 | twoContinuations | surrogate | tooLarge);
    const __m128i byHigh = _mm_setr_epi8(tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
                                         tooShort, continuation8, continuation9, continuationAB, continuationAB,
                                         tooShort, tooShort, tooShort, tooShort);
    return {byHighOfBefore, byLowOfBefore, byHigh};
}

// Whether no byte of `faults` (blockFaults or-ed together) names a fault.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool noFaults(__m128i faults) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace Platform::Text::detail
#endif
