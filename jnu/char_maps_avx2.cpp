// The AVX2 path: blocks of 32 to 128 units, split into a fast block and a
// rest loop as the SSE2 ones are (char_maps_x86.h); inputs of 16 to 31 units
// in SSE2 blocks, shorter ones in the scalar loop.
#include "char_maps_x86.h"

#include <cstdint>

#if MORVANT_CHAR_MAPS_X86

namespace morvant::jnu {
namespace {

using namespace x86;

MORVANT_AVX2 inline __m256i Load256(const void *p) {
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}
MORVANT_AVX2 inline void Store256(void *p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i *>(p), v);
}

// packus works within 128-bit lanes: the permute puts the four 8-byte
// results back in order.
MORVANT_AVX2 inline void Pack32Store(__m256i a, __m256i b, char *out) {
    Store256(out, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
}

// Whether every unit of v is below Limit (0x80 or 0x100). Shifted: a mask is a
// constant that a short call would build first.
template <unsigned Limit>
MORVANT_AVX2 inline bool UnitsBelow(__m256i v) {
    const __m256i high = _mm256_srli_epi16(v, Limit == 0x80 ? 7 : 8);
    return _mm256_testz_si256(high, high);
}
// Masked, for the loop, which keeps the mask in a register: one instruction.
template <unsigned Limit>
MORVANT_AVX2 inline bool UnitsBelowMasked(__m256i v) {
    return _mm256_testz_si256(v, _mm256_set1_epi16(HighBits(Limit)));
}

// Blocks of 32 units each, every vector loaded once and one test for them
// all: in the caches the test is what the floor loop does not do, so the
// longer blocks pay it for 64 or 128 units.
template <unsigned Limit, std::size_t Blocks, bool (*Below)(__m256i) = UnitsBelow<Limit>>
MORVANT_AVX2 inline bool PackAvx2(const jchar *in, char *out) {
    __m256i v[2 * Blocks];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < 2 * Blocks; ++k) v[k] = Load256(in + 16 * k);
    __m256i any = v[0];
#pragma GCC unroll 8
    for (std::size_t k = 1; k < 2 * Blocks; ++k) any = _mm256_or_si256(any, v[k]);
    if (__builtin_expect(!Below(any), 0)) return false;
#pragma GCC unroll 4
    for (std::size_t k = 0; k < Blocks; ++k) Pack32Store(v[2 * k], v[2 * k + 1], out + 32 * k);
    return true;
}

template <unsigned Limit>
MORVANT_AVX2 inline __m256i ClampUnits256(__m256i v) {
    const __m256i inRange = _mm256_cmpeq_epi16(
        _mm256_and_si256(v, _mm256_set1_epi16(HighBits(Limit))), _mm256_setzero_si256());
    return _mm256_blendv_epi8(_mm256_set1_epi16('?'), v, inRange);
}

template <unsigned Limit>
MORVANT_AVX2 inline void Clamp32Avx2(const jchar *in, char *out) {
    Pack32Store(ClampUnits256<Limit>(Load256(in)), ClampUnits256<Limit>(Load256(in + 16)), out);
}

MORVANT_AVX2 inline void Patch32Windows1252Avx2(const jchar *in, char *out) {
    const __m256i a = Load256(in);
    const __m256i b = Load256(in + 16);
    const __m256i high = _mm256_set1_epi16(HighBits(0x100));
    const __m256i aLow = _mm256_cmpeq_epi16(_mm256_and_si256(a, high), _mm256_setzero_si256());
    const __m256i bLow = _mm256_cmpeq_epi16(_mm256_and_si256(b, high), _mm256_setzero_si256());
    const __m256i q = _mm256_set1_epi16('?');
    Pack32Store(_mm256_blendv_epi8(q, a, aLow), _mm256_blendv_epi8(q, b, bLow), out);
    const __m256i low = _mm256_permute4x64_epi64(_mm256_packs_epi16(aLow, bLow), 0xD8);
    blocks::PatchWindows1252<1>(in, out, ~static_cast<unsigned>(_mm256_movemask_epi8(low)));
}

// Whether a checked widening keeps every unit of N widened vectors as it is.
// They are tested after the widening, which reads each byte once, straight
// from memory: a test of the bytes would load them a second time.
template <std::size_t N>
MORVANT_AVX2 inline bool AnyUnits(const __m256i *) {
    return true;
}
template <std::size_t N>
MORVANT_AVX2 inline bool AsciiUnits(const __m256i *w) {
    __m256i any = w[0];
#pragma GCC unroll 8
    for (std::size_t k = 1; k < N; ++k) any = _mm256_or_si256(any, w[k]);
    // The top bit of each byte: of a widened unit's low byte, bit 7. No mask
    // constant, which a short call would build first.
    return _mm256_movemask_epi8(any) == 0;
}
// Units 0x80..0x9F are the ones that flipping bit 7 takes below 0x20.
template <std::size_t N>
MORVANT_AVX2 inline bool Windows1252SelfUnits(const __m256i *w) {
    const __m256i flip = _mm256_set1_epi16(0x80);
    __m256i least = _mm256_xor_si256(w[0], flip);
#pragma GCC unroll 8
    for (std::size_t k = 1; k < N; ++k)
        least = _mm256_min_epu16(least, _mm256_xor_si256(w[k], flip));
    const __m256i table = _mm256_subs_epu16(_mm256_set1_epi16(0x20), least);
    return _mm256_testz_si256(table, table);
}

// Widens Count blocks of 32 bytes as Latin-1 does, and says whether Self keeps
// them; a caller that gets false maps the blocks again. The loops here are
// unrolled at -O2 too (the library's build types).
template <std::size_t Count, bool (*Self)(const __m256i *)>
MORVANT_AVX2 inline bool ExtendAvx2(const char *in, jchar *out) {
    __m256i w[2 * Count];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < 2 * Count; ++k) w[k] = _mm256_cvtepu8_epi16(Load128(in + 16 * k));
#pragma GCC unroll 8
    for (std::size_t k = 0; k < 2 * Count; ++k) Store256(out + 16 * k, w[k]);
    return __builtin_expect(Self(w), 1);
}

MORVANT_AVX2 inline void Extend32Latin1Avx2(const char *in, jchar *out) {
    ExtendAvx2<1, AnyUnits<2>>(in, out);
}

MORVANT_AVX2 inline void Replace32Avx2(const char *in, jchar *out) {
    const __m256i v = Load256(in);
    const __m256i q = _mm256_blendv_epi8(v, _mm256_set1_epi8('?'), v);  // by each top bit
    Store256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(q)));
    Store256(out + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(q, 1)));
}

MORVANT_AVX2 inline void Widen32Windows1252Avx2(const char *in, jchar *out) {
    const __m256i v = Load256(in);
    Store256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
    Store256(out + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    blocks::PatchWindows1252<1>(
        in, out,
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-96), v))));
}

// Every block of an input of at least Width units with Block.
template <std::size_t Width, typename In, typename Out, void (*Block)(const In *, Out *)>
MORVANT_AVX2 MORVANT_OUT_OF_LINE MORVANT_KERNEL void Avx2Rest(const In *in, std::size_t n,
                                                              Out *out) noexcept {
    const std::size_t last = n - Width;
    for (std::size_t i = 0; i < last; i += Width) Block(in + i, out + i);
    Block(in + last, out + last);
}

// blocks::RestThenFast in AVX2 (a function inlines others only of its own
// instruction set): from a refused 128-unit block, a span of units mapped by
// Map, a loop of 32-unit blocks, then the 128-unit test again.
template <typename In, typename Out, bool (*Fast128)(const In *, Out *), Loop<In, Out> Map>
MORVANT_AVX2 MORVANT_OUT_OF_LINE MORVANT_KERNEL void Avx2Rest128(const In *in, std::size_t n,
                                                                 Out *out) noexcept {
    if (n <= blocks::ShortRest * 128) return Map(in, n, out);
    const std::size_t last = n - 128;
    std::size_t i = 0;
    std::size_t span = 128;
    for (;;) {
        std::size_t count = span < last - i ? span : last - i;
        if (count < 32) count = 32;
        Map(in + i, count, out + i);
        i += count;
        if (i >= last) break;
        if (!Fast128(in + i, out + i)) {
            span = blocks::LongerSpan(span);
            continue;
        }
        span = 128;
        for (i += 128; i < last && Fast128(in + i, out + i);) i += 128;
        if (i >= last) break;
    }
    const std::size_t from = i < n - 32 ? i : n - 32;
    Map(in + from, n - from, out + from);
}

// Below 64 units, two blocks of 16 (in SSE2) or 32 units, the second ending
// at the last unit; from 64 units, a block of 64 or a loop of 128-unit blocks
// while they map, then the block that ends at the last unit, no wider than
// what is left needs: the widenings write two bytes a byte, and an overlap
// writes them again. Short strings are the common case: no loop below 128
// units, and no call to the SSE2 path. From the first block that does not
// map, a rest loop: in the 128-unit loop, one that tests each 128 units again.
template <typename In, typename Out, std::size_t PeelFrom, bool (*Fast128)(const In *, Out *),
          Loop<In, Out> Rest128, bool (*Fast64)(const In *, Out *),
          bool (*Fast32)(const In *, Out *), Loop<In, Out> Rest32,
          bool (*Fast16)(const In *, Out *), Loop<In, Out> Rest16, Loop<In, Out> Short>
MORVANT_AVX2 MORVANT_REALIGN MORVANT_KERNEL void Avx2Blocks(const In *in, std::size_t n,
                                                            Out *out) noexcept {
    if (n < 32) {
        if (n < 16) return Short(in, n, out);
        if (!Fast16(in, out)) return Rest16(in, n, out);
        if (n > 16 && !Fast16(in + n - 16, out + n - 16)) Rest16(in + n - 16, 16, out + n - 16);
        return;
    }
    if (n < 64) {
        if (!Fast32(in, out)) return Rest32(in, n, out);
        if (n > 32 && !Fast32(in + n - 32, out + n - 32)) Rest32(in + n - 32, 32, out + n - 32);
        return;
    }
    std::size_t done;
    if (n < 128) {
        if (!Fast64(in, out)) return Rest32(in, n, out);
        done = 64;
    } else {
        // Through an empty asm, the pointer is not known to equal the one
        // above: GCC would otherwise load the first vectors of both branches
        // once, before the test of n, and widen them from registers, slower
        // than from memory.
        __asm__("" : "+r"(in));
        // From PeelFrom units, one block at the start, then the loop from the
        // first unit at a multiple of 32 bytes: with the input 8 bytes past a
        // line, as a Java array's elements are, every second load would
        // cross one.
        std::size_t i = 0;
        if (n >= PeelFrom) {
            const std::size_t head = ((0 - reinterpret_cast<std::uintptr_t>(in)) & 31) / sizeof(In);
            if (head != 0) {
                if (!Fast128(in, out)) return Rest128(in, n, out);
                i = head;
            }
        }
        done = i + ((n - i) & ~std::size_t{127});
        for (; i < done; i += 128) {
            if (__builtin_expect(!Fast128(in + i, out + i), 0))
                return Rest128(in + i, n - i, out + i);
        }
    }
    const std::size_t left = n - done;
    if (left == 0) return;
    if (left > 64) {
        if (!Fast128(in + n - 128, out + n - 128)) Rest32(in + n - 128, 128, out + n - 128);
    } else if (left > 32) {
        if (!Fast64(in + n - 64, out + n - 64)) Rest32(in + n - 64, 64, out + n - 64);
    } else if (!Fast32(in + n - 32, out + n - 32)) {
        Rest32(in + n - 32, 32, out + n - 32);
    }
}

// The narrowings align their loads from 8192 units on (below, the head block
// costs more than the loads that cross a line); the widenings never do, which
// would make their stores, twice the bytes, cross lines instead.
template <unsigned Limit, void (*Block)(const jchar *, char *), Loop<jchar, char> Rest16,
          Loop<jchar, char> Short, auto Fast128 = PackAvx2<Limit, 4, UnitsBelowMasked<Limit>>>
constexpr auto Avx2Narrow =
    Avx2Blocks<jchar, char, 8192, Fast128,
               Avx2Rest128<jchar, char, Fast128, Avx2Rest<32, jchar, char, Block>>,
               PackAvx2<Limit, 2>, PackAvx2<Limit, 1>, Avx2Rest<32, jchar, char, Block>,
               Pack16Sse2<Limit>, Rest16, Short>;
constexpr auto Avx2NarrowLatin1 =
    Avx2Narrow<0x100, Clamp32Avx2<0x100>, Rest16Latin1, ScalarNarrowLatin1>;
constexpr auto Avx2NarrowAscii =
    Avx2Narrow<0x80, Clamp32Avx2<0x80>, Rest16Ascii, ScalarNarrowAscii>;
constexpr auto Avx2NarrowWindows1252 =
    Avx2Narrow<0x100, Patch32Windows1252Avx2, Rest16Windows1252, ScalarNarrowWindows1252>;

// Self tests N widened vectors (units of 32, 64 or 128 bytes).
template <bool (*Self8)(const __m256i *), bool (*Self4)(const __m256i *),
          bool (*Self2)(const __m256i *), void (*Block)(const char *, jchar *),
          bool (*Fast16)(const char *, jchar *), Loop<char, jchar> Rest16, Loop<char, jchar> Short>
constexpr auto Avx2Widen =
    Avx2Blocks<char, jchar, ~std::size_t{0}, ExtendAvx2<4, Self8>,
               Avx2Rest128<char, jchar, ExtendAvx2<4, Self8>, Avx2Rest<32, char, jchar, Block>>,
               ExtendAvx2<2, Self4>, ExtendAvx2<1, Self2>, Avx2Rest<32, char, jchar, Block>, Fast16,
               Rest16, Short>;
// The rest loop of the Latin-1 widening is never reached: every byte is Latin-1.
constexpr auto Avx2WidenLatin1 =
    Avx2Widen<AnyUnits<8>, AnyUnits<4>, AnyUnits<2>, Extend32Latin1Avx2, Extend16Latin1,
              Rest16WidenLatin1, ScalarWidenLatin1>;
constexpr auto Avx2WidenAscii =
    Avx2Widen<AsciiUnits<8>, AsciiUnits<4>, AsciiUnits<2>, Replace32Avx2, Extend16Ascii,
              Rest16WidenAscii, ScalarWidenAscii>;
constexpr auto Avx2WidenWindows1252 =
    Avx2Widen<Windows1252SelfUnits<8>, Windows1252SelfUnits<4>, Windows1252SelfUnits<2>,
              Widen32Windows1252Avx2, Extend16Windows1252, Rest16WidenWindows1252,
              ScalarWidenWindows1252>;

}  // namespace

const CharMapPath Avx2CharMaps = {
    "avx2",          Avx2NarrowLatin1, Avx2NarrowAscii,      Avx2NarrowWindows1252,
    Avx2WidenLatin1, Avx2WidenAscii,   Avx2WidenWindows1252,
};

}  // namespace morvant::jnu

#endif
