// SSE2 and AVX2 mappings. Inputs are walked in whole vectors; the last,
// partial vector is done again as the vector that ends at the last unit,
// overlapping the one before it (each element depends only on its own input
// unit, so the overlap rewrites the same values). Inputs shorter than one
// vector go to the narrower path or to the scalar loop.
#include "char_maps_paths.h"

#if MORVANT_CHAR_MAPS_X86

#include <cpuid.h>
#include <immintrin.h>

#define MORVANT_AVX2 __attribute__((target("avx2")))

namespace morvant::jnu {
namespace {

using Scalar16 = void (*)(const jchar *, std::size_t, char *) noexcept;
using Scalar8 = void (*)(const char *, std::size_t, jchar *) noexcept;

// The bits of a unit at or above limit (a power of two up to 0x100).
constexpr short high_bits(unsigned limit) { return static_cast<short>(0xFFFFu & ~(limit - 1u)); }

// ---- SSE2 -------------------------------------------------------------------

inline __m128i load128(const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); }
inline void store128(void *p, __m128i v) { _mm_storeu_si128(static_cast<__m128i *>(p), v); }

inline __m128i select128(__m128i mask, __m128i if_set, __m128i if_clear) {
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

// '?' in place of every unit at or above Limit; what stays fits a byte.
template <unsigned Limit>
inline __m128i clamp_units128(__m128i v) {
    const __m128i in_range =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(high_bits(Limit))), _mm_setzero_si128());
    return select128(in_range, v, _mm_set1_epi16('?'));
}

template <unsigned Limit>
inline void narrow16_sse2(const jchar *in, char *out) {
    store128(out, _mm_packus_epi16(clamp_units128<Limit>(load128(in)),
                                   clamp_units128<Limit>(load128(in + 8))));
}

// The units above U+00FF go through the table one by one, by the bits of a
// mask with one bit per unit; the rest is the Latin-1 narrowing.
inline void patch_windows1252(const jchar *in, char *out, unsigned above) {
    for (; above != 0; above &= above - 1) {
        const int i = __builtin_ctz(above);
        out[i] = windows1252_byte(in[i]);
    }
}

inline void narrow16_windows1252_sse2(const jchar *in, char *out) {
    const __m128i a = load128(in);
    const __m128i b = load128(in + 8);
    const __m128i high = _mm_set1_epi16(high_bits(0x100));
    const __m128i a_low = _mm_cmpeq_epi16(_mm_and_si128(a, high), _mm_setzero_si128());
    const __m128i b_low = _mm_cmpeq_epi16(_mm_and_si128(b, high), _mm_setzero_si128());
    const __m128i q = _mm_set1_epi16('?');
    store128(out, _mm_packus_epi16(select128(a_low, a, q), select128(b_low, b, q)));
    patch_windows1252(in, out, ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a_low, b_low))) & 0xFFFFu);
}

inline void widen16_store(__m128i bytes, jchar *out) {
    const __m128i zero = _mm_setzero_si128();
    store128(out, _mm_unpacklo_epi8(bytes, zero));
    store128(out + 8, _mm_unpackhi_epi8(bytes, zero));
}

inline void widen16_latin1_sse2(const char *in, jchar *out) { widen16_store(load128(in), out); }

inline void widen16_ascii_sse2(const char *in, jchar *out) {
    const __m128i v = load128(in);
    const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());  // bytes 0x80..0xFF
    widen16_store(select128(high, _mm_set1_epi8('?'), v), out);
}

// Bytes 0x80..0x9F are the signed bytes below -96.
inline bool has_windows1252_high128(__m128i v) {
    return _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-96))) != 0;
}

inline void widen16_windows1252_sse2(const char *in, jchar *out) {
    const __m128i v = load128(in);
    if (has_windows1252_high128(v)) {
        scalar_widen_windows1252(in, 16, out);
    } else {
        widen16_store(v, out);
    }
}

template <std::size_t Width, typename In, typename Out, void (*Block)(const In *, Out *),
          void (*Short)(const In *, std::size_t, Out *) noexcept>
void sse2_blocks(const In *in, std::size_t n, Out *out) noexcept {
    if (n < Width) {
        Short(in, n, out);
        return;
    }
    std::size_t i = 0;
    for (; i + Width <= n; i += Width) Block(in + i, out + i);
    if (i < n) Block(in + n - Width, out + n - Width);
}

// ---- AVX2 -------------------------------------------------------------------

MORVANT_AVX2 inline __m256i load256(const void *p) {
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}
MORVANT_AVX2 inline void store256(void *p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i *>(p), v);
}

template <unsigned Limit>
MORVANT_AVX2 inline __m256i clamp_units256(__m256i v) {
    const __m256i in_range = _mm256_cmpeq_epi16(
        _mm256_and_si256(v, _mm256_set1_epi16(high_bits(Limit))), _mm256_setzero_si256());
    return _mm256_blendv_epi8(_mm256_set1_epi16('?'), v, in_range);
}

// packus works within 128-bit lanes: the permute puts the four 8-byte
// results back in order.
MORVANT_AVX2 inline void pack32_store(__m256i a, __m256i b, char *out) {
    store256(out, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
}

template <unsigned Limit>
MORVANT_AVX2 inline void narrow32_avx2(const jchar *in, char *out) {
    pack32_store(clamp_units256<Limit>(load256(in)), clamp_units256<Limit>(load256(in + 16)), out);
}

MORVANT_AVX2 inline void narrow32_windows1252_avx2(const jchar *in, char *out) {
    const __m256i a = load256(in);
    const __m256i b = load256(in + 16);
    const __m256i high = _mm256_set1_epi16(high_bits(0x100));
    const __m256i a_low = _mm256_cmpeq_epi16(_mm256_and_si256(a, high), _mm256_setzero_si256());
    const __m256i b_low = _mm256_cmpeq_epi16(_mm256_and_si256(b, high), _mm256_setzero_si256());
    const __m256i q = _mm256_set1_epi16('?');
    pack32_store(_mm256_blendv_epi8(q, a, a_low), _mm256_blendv_epi8(q, b, b_low), out);
    const __m256i low = _mm256_permute4x64_epi64(_mm256_packs_epi16(a_low, b_low), 0xD8);
    patch_windows1252(in, out, ~static_cast<unsigned>(_mm256_movemask_epi8(low)));
}

MORVANT_AVX2 inline void widen32_store(__m256i bytes, jchar *out) {
    store256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
    store256(out + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
}

MORVANT_AVX2 inline void widen32_latin1_avx2(const char *in, jchar *out) {
    store256(out, _mm256_cvtepu8_epi16(load128(in)));
    store256(out + 16, _mm256_cvtepu8_epi16(load128(in + 16)));
}

MORVANT_AVX2 inline void widen32_ascii_avx2(const char *in, jchar *out) {
    const __m256i v = load256(in);
    widen32_store(_mm256_blendv_epi8(v, _mm256_set1_epi8('?'), v), out);  // by each top bit
}

MORVANT_AVX2 inline void widen32_windows1252_avx2(const char *in, jchar *out) {
    const __m256i v = load256(in);
    const __m256i high = _mm256_cmpgt_epi8(_mm256_set1_epi8(-96), v);
    if (_mm256_testz_si256(high, high)) {
        widen32_store(v, out);
    } else {
        scalar_widen_windows1252(in, 32, out);
    }
}

// Shorter than 32 units, one or two SSE2 blocks in place of a call to the
// SSE2 path: short strings are the common case.
template <typename In, typename Out, void (*Block32)(const In *, Out *),
          void (*Block16)(const In *, Out *), void (*Short)(const In *, std::size_t, Out *) noexcept>
MORVANT_AVX2 void avx2_blocks(const In *in, std::size_t n, Out *out) noexcept {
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

constexpr auto sse2_narrow_latin1 = sse2_blocks<16, jchar, char, narrow16_sse2<0x100>, scalar_narrow_latin1>;
constexpr auto sse2_narrow_ascii = sse2_blocks<16, jchar, char, narrow16_sse2<0x80>, scalar_narrow_ascii>;
constexpr auto sse2_narrow_windows1252 =
    sse2_blocks<16, jchar, char, narrow16_windows1252_sse2, scalar_narrow_windows1252>;
constexpr auto sse2_widen_latin1 = sse2_blocks<16, char, jchar, widen16_latin1_sse2, scalar_widen_latin1>;
constexpr auto sse2_widen_ascii = sse2_blocks<16, char, jchar, widen16_ascii_sse2, scalar_widen_ascii>;
constexpr auto sse2_widen_windows1252 =
    sse2_blocks<16, char, jchar, widen16_windows1252_sse2, scalar_widen_windows1252>;

constexpr auto avx2_narrow_latin1 =
    avx2_blocks<jchar, char, narrow32_avx2<0x100>, narrow16_sse2<0x100>, scalar_narrow_latin1>;
constexpr auto avx2_narrow_ascii =
    avx2_blocks<jchar, char, narrow32_avx2<0x80>, narrow16_sse2<0x80>, scalar_narrow_ascii>;
constexpr auto avx2_narrow_windows1252 = avx2_blocks<jchar, char, narrow32_windows1252_avx2,
                                                     narrow16_windows1252_sse2, scalar_narrow_windows1252>;
constexpr auto avx2_widen_latin1 =
    avx2_blocks<char, jchar, widen32_latin1_avx2, widen16_latin1_sse2, scalar_widen_latin1>;
constexpr auto avx2_widen_ascii =
    avx2_blocks<char, jchar, widen32_ascii_avx2, widen16_ascii_sse2, scalar_widen_ascii>;
constexpr auto avx2_widen_windows1252 = avx2_blocks<char, jchar, widen32_windows1252_avx2,
                                                    widen16_windows1252_sse2, scalar_widen_windows1252>;

}  // namespace

const CharMapPath sse2_char_maps = {
    "sse2",
    sse2_narrow_latin1, sse2_narrow_ascii, sse2_narrow_windows1252,
    sse2_widen_latin1, sse2_widen_ascii, sse2_widen_windows1252,
};

const CharMapPath avx2_char_maps = {
    "avx2",
    avx2_narrow_latin1, avx2_narrow_ascii, avx2_narrow_windows1252,
    avx2_widen_latin1, avx2_widen_ascii, avx2_widen_windows1252,
};

// cpuid and xgetbv asked directly: the compiler's __builtin_cpu_supports
// brings in a runtime constructor that would run when the library loads.
bool avx2_usable() noexcept {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    unsigned xcr0_low, xcr0_high;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    (void)xcr0_high;
    if ((xcr0_low & 0x6) != 0x6) return false;  // the OS saves XMM and YMM state
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
}

}  // namespace morvant::jnu

#endif
