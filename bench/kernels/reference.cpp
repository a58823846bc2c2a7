// The SSE2 and AVX2 kernels as they stood before the work on the memory limit
// of every map, length and alignment, kept as the reference the kernels are
// timed against (not part of the library). Only the namespace, the names of
// the paths and the detection differ: the library's Sse2Usable and Avx2Usable
// tell which of them run.
#include "reference.h"

#if MORVANT_CHAR_MAPS_X86

#include <immintrin.h>

#define MORVANT_COLD __attribute__((noinline, cold))

// Built twice: the second time as a copy of itself (reference_copy), at
// other addresses, which tells how far two runs of the same instructions
// differ on this machine.
#if MORVANT_REFERENCE_COPY
#define MORVANT_REFERENCE reference_copy
#define MORVANT_REFERENCE_PATH(name) "copy-" name
#else
#define MORVANT_REFERENCE reference
#define MORVANT_REFERENCE_PATH(name) "ref-" name
#endif

namespace morvant::jnu::MORVANT_REFERENCE {
namespace {

// The bits of a unit at or above limit (a power of two up to 0x100).
constexpr short HighBits(unsigned Limit) {
    return static_cast<short>(0xFFFFu & ~(Limit - 1u));
}

// ---- SSE2 -------------------------------------------------------------------

MORVANT_SSE2 inline __m128i Load128(const void *p) {
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
}
MORVANT_SSE2 inline void Store128(void *p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i *>(p), v);
}

MORVANT_SSE2 inline __m128i Select128(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// '?' in place of every unit at or above Limit; what stays fits a byte.
template <unsigned Limit>
MORVANT_SSE2 inline __m128i ClampUnits128(__m128i v) {
    const __m128i inRange =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(HighBits(Limit))), _mm_setzero_si128());
    return Select128(inRange, v, _mm_set1_epi16('?'));
}

// Whether every unit of a and b lies below Limit: one test for the block.
template <unsigned Limit>
MORVANT_SSE2 inline bool Below128(__m128i a, __m128i b) {
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(HighBits(Limit)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

// Blocks whose every unit maps to itself pack at once; the others go out of
// line, so that the loop keeps its registers for the common case.
template <unsigned Limit, void (*Slow)(const jchar *, char *)>
MORVANT_SSE2 inline void Narrow16Sse2(const jchar *in, char *out) {
    const __m128i a = Load128(in);
    const __m128i b = Load128(in + 8);
    if (__builtin_expect(Below128<Limit>(a, b), 1)) {
        Store128(out, _mm_packus_epi16(a, b));
    } else {
        Slow(in, out);
    }
}

template <unsigned Limit>
MORVANT_SSE2 MORVANT_COLD void Clamp16Sse2(const jchar *in, char *out) {
    Store128(out, _mm_packus_epi16(ClampUnits128<Limit>(Load128(in)),
                                   ClampUnits128<Limit>(Load128(in + 8))));
}

// The units above U+00FF go through the table one by one, by the bits of a
// mask with one bit per unit; the rest is the Latin-1 narrowing.
inline void PatchWindows1252(const jchar *in, char *out, unsigned above) {
    for (; above != 0; above &= above - 1) {
        const int i = __builtin_ctz(above);
        out[i] = Windows1252Byte(in[i]);
    }
}

MORVANT_SSE2 MORVANT_COLD void Patch16Windows1252Sse2(const jchar *in, char *out) {
    const __m128i a = Load128(in);
    const __m128i b = Load128(in + 8);
    const __m128i high = _mm_set1_epi16(HighBits(0x100));
    const __m128i aLow = _mm_cmpeq_epi16(_mm_and_si128(a, high), _mm_setzero_si128());
    const __m128i bLow = _mm_cmpeq_epi16(_mm_and_si128(b, high), _mm_setzero_si128());
    const __m128i q = _mm_set1_epi16('?');
    Store128(out, _mm_packus_epi16(Select128(aLow, a, q), Select128(bLow, b, q)));
    PatchWindows1252(
        in, out, ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(aLow, bLow))) & 0xFFFFu);
}

constexpr auto Narrow16Latin1Sse2 = Narrow16Sse2<0x100, Clamp16Sse2<0x100>>;
constexpr auto Narrow16AsciiSse2 = Narrow16Sse2<0x80, Clamp16Sse2<0x80>>;
constexpr auto Narrow16Windows1252Sse2 = Narrow16Sse2<0x100, Patch16Windows1252Sse2>;

MORVANT_SSE2 inline void Widen16Store(__m128i bytes, jchar *out) {
    const __m128i zero = _mm_setzero_si128();
    Store128(out, _mm_unpacklo_epi8(bytes, zero));
    Store128(out + 8, _mm_unpackhi_epi8(bytes, zero));
}

MORVANT_SSE2 inline void Widen16Latin1Sse2(const char *in, jchar *out) {
    Widen16Store(Load128(in), out);
}

MORVANT_SSE2 inline void Widen16AsciiSse2(const char *in, jchar *out) {
    const __m128i v = Load128(in);
    const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());  // bytes 0x80..0xFF
    Widen16Store(Select128(high, _mm_set1_epi8('?'), v), out);
}

// Bytes 0x80..0x9F are the signed bytes below -96.
MORVANT_SSE2 inline bool HasWindows1252High128(__m128i v) {
    return _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-96))) != 0;
}

MORVANT_SSE2 inline void Widen16Windows1252Sse2(const char *in, jchar *out) {
    const __m128i v = Load128(in);
    if (HasWindows1252High128(v)) {
        ScalarWidenWindows1252(in, 16, out);
    } else {
        Widen16Store(v, out);
    }
}

template <std::size_t Width, typename In, typename Out, void (*Block)(const In *, Out *),
          void (*Short)(const In *, std::size_t, Out *) noexcept>
MORVANT_SSE2 MORVANT_REALIGN void Sse2Blocks(const In *in, std::size_t n, Out *out) noexcept {
    if (n < Width) {
        Short(in, n, out);
        return;
    }
    std::size_t i = 0;
    for (; i + Width <= n; i += Width) Block(in + i, out + i);
    if (i < n) Block(in + n - Width, out + n - Width);
}

// ---- AVX2 -------------------------------------------------------------------

MORVANT_AVX2 inline __m256i Load256(const void *p) {
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}
MORVANT_AVX2 inline void Store256(void *p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i *>(p), v);
}

template <unsigned Limit>
MORVANT_AVX2 inline __m256i ClampUnits256(__m256i v) {
    const __m256i inRange = _mm256_cmpeq_epi16(
        _mm256_and_si256(v, _mm256_set1_epi16(HighBits(Limit))), _mm256_setzero_si256());
    return _mm256_blendv_epi8(_mm256_set1_epi16('?'), v, inRange);
}

// packus works within 128-bit lanes: the permute puts the four 8-byte
// results back in order.
MORVANT_AVX2 inline void Pack32Store(__m256i a, __m256i b, char *out) {
    Store256(out, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
}

template <unsigned Limit>
MORVANT_AVX2 inline void Narrow32Avx2(const jchar *in, char *out) {
    Pack32Store(ClampUnits256<Limit>(Load256(in)), ClampUnits256<Limit>(Load256(in + 16)), out);
}

MORVANT_AVX2 inline void Narrow32Windows1252Avx2(const jchar *in, char *out) {
    const __m256i a = Load256(in);
    const __m256i b = Load256(in + 16);
    const __m256i high = _mm256_set1_epi16(HighBits(0x100));
    const __m256i aLow = _mm256_cmpeq_epi16(_mm256_and_si256(a, high), _mm256_setzero_si256());
    const __m256i bLow = _mm256_cmpeq_epi16(_mm256_and_si256(b, high), _mm256_setzero_si256());
    const __m256i q = _mm256_set1_epi16('?');
    Pack32Store(_mm256_blendv_epi8(q, a, aLow), _mm256_blendv_epi8(q, b, bLow), out);
    const __m256i low = _mm256_permute4x64_epi64(_mm256_packs_epi16(aLow, bLow), 0xD8);
    PatchWindows1252(in, out, ~static_cast<unsigned>(_mm256_movemask_epi8(low)));
}

MORVANT_AVX2 inline void Widen32Store(__m256i bytes, jchar *out) {
    Store256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
    Store256(out + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
}

MORVANT_AVX2 inline void Widen32Latin1Avx2(const char *in, jchar *out) {
    Store256(out, _mm256_cvtepu8_epi16(Load128(in)));
    Store256(out + 16, _mm256_cvtepu8_epi16(Load128(in + 16)));
}

MORVANT_AVX2 inline void Widen32AsciiAvx2(const char *in, jchar *out) {
    const __m256i v = Load256(in);
    Widen32Store(_mm256_blendv_epi8(v, _mm256_set1_epi8('?'), v), out);  // by each top bit
}

MORVANT_AVX2 inline void Widen32Windows1252Avx2(const char *in, jchar *out) {
    const __m256i v = Load256(in);
    const __m256i high = _mm256_cmpgt_epi8(_mm256_set1_epi8(-96), v);
    if (_mm256_testz_si256(high, high)) {
        Widen32Store(v, out);
    } else {
        ScalarWidenWindows1252(in, 32, out);
    }
}

// Shorter than 32 units, one or two SSE2 blocks in place of a call to the
// SSE2 path: short strings are the common case.
template <typename In, typename Out, void (*Block32)(const In *, Out *),
          void (*Block16)(const In *, Out *),
          void (*Short)(const In *, std::size_t, Out *) noexcept>
MORVANT_AVX2 MORVANT_REALIGN void Avx2Blocks(const In *in, std::size_t n, Out *out) noexcept {
    if (n < 32) {
        if (n < 16) {
            Short(in, n, out);
        } else {
            Block16(in, out);
            Block16(in + n - 16, out + n - 16);
        }
        return;
    }
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) Block32(in + i, out + i);
    if (i < n) Block32(in + n - 32, out + n - 32);
}

// ---- The paths ----------------------------------------------------------------

constexpr auto Sse2NarrowLatin1 =
    Sse2Blocks<16, jchar, char, Narrow16Latin1Sse2, ScalarNarrowLatin1>;
constexpr auto Sse2NarrowAscii = Sse2Blocks<16, jchar, char, Narrow16AsciiSse2, ScalarNarrowAscii>;
constexpr auto Sse2NarrowWindows1252 =
    Sse2Blocks<16, jchar, char, Narrow16Windows1252Sse2, ScalarNarrowWindows1252>;
constexpr auto Sse2WidenLatin1 = Sse2Blocks<16, char, jchar, Widen16Latin1Sse2, ScalarWidenLatin1>;
constexpr auto Sse2WidenAscii = Sse2Blocks<16, char, jchar, Widen16AsciiSse2, ScalarWidenAscii>;
constexpr auto Sse2WidenWindows1252 =
    Sse2Blocks<16, char, jchar, Widen16Windows1252Sse2, ScalarWidenWindows1252>;

constexpr auto Avx2NarrowLatin1 =
    Avx2Blocks<jchar, char, Narrow32Avx2<0x100>, Narrow16Latin1Sse2, ScalarNarrowLatin1>;
constexpr auto Avx2NarrowAscii =
    Avx2Blocks<jchar, char, Narrow32Avx2<0x80>, Narrow16AsciiSse2, ScalarNarrowAscii>;
constexpr auto Avx2NarrowWindows1252 = Avx2Blocks<jchar, char, Narrow32Windows1252Avx2,
                                                  Narrow16Windows1252Sse2, ScalarNarrowWindows1252>;
constexpr auto Avx2WidenLatin1 =
    Avx2Blocks<char, jchar, Widen32Latin1Avx2, Widen16Latin1Sse2, ScalarWidenLatin1>;
constexpr auto Avx2WidenAscii =
    Avx2Blocks<char, jchar, Widen32AsciiAvx2, Widen16AsciiSse2, ScalarWidenAscii>;
constexpr auto Avx2WidenWindows1252 =
    Avx2Blocks<char, jchar, Widen32Windows1252Avx2, Widen16Windows1252Sse2, ScalarWidenWindows1252>;

}  // namespace

const CharMapPath Sse2CharMaps = {
    MORVANT_REFERENCE_PATH("sse2"), Sse2NarrowLatin1, Sse2NarrowAscii,
    Sse2NarrowWindows1252,          Sse2WidenLatin1,  Sse2WidenAscii,
    Sse2WidenWindows1252,
};

const CharMapPath Avx2CharMaps = {
    MORVANT_REFERENCE_PATH("avx2"), Avx2NarrowLatin1, Avx2NarrowAscii,
    Avx2NarrowWindows1252,          Avx2WidenLatin1,  Avx2WidenAscii,
    Avx2WidenWindows1252,
};

}  // namespace morvant::jnu::MORVANT_REFERENCE

#endif
