// The AVX2 path: 32-unit blocks, split into a fast block and a rest loop as
// the SSE2 ones are (char_maps_x86.h); inputs of 16 to 31 units in SSE2
// blocks, shorter ones in the scalar loop.
#include "char_maps_x86.h"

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

// Each vector loaded once, one vptest for the block.
template <unsigned Limit>
MORVANT_AVX2 inline bool Pack32Avx2(const jchar *in, char *out) {
    const __m256i a = Load256(in);
    const __m256i b = Load256(in + 16);
    const __m256i high = _mm256_set1_epi16(HighBits(Limit));
    if (__builtin_expect(!_mm256_testz_si256(_mm256_or_si256(a, b), high), 0)) return false;
    Pack32Store(a, b, out);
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

// Zero-extends straight from memory.
MORVANT_AVX2 inline void Extend32Store(const char *in, jchar *out) {
    Store256(out, _mm256_cvtepu8_epi16(Load128(in)));
    Store256(out + 16, _mm256_cvtepu8_epi16(Load128(in + 16)));
}

MORVANT_AVX2 inline bool AnyBytes256(const char *) {
    return true;
}
MORVANT_AVX2 inline bool AsciiBytes256(const char *in) {
    return _mm256_testz_si256(Load256(in), _mm256_set1_epi8(static_cast<char>(0x80)));
}
// Bytes 0x80..0x9F are the signed bytes below -96.
MORVANT_AVX2 inline bool Windows1252SelfBytes256(const char *in) {
    const __m256i high = _mm256_cmpgt_epi8(_mm256_set1_epi8(-96), Load256(in));
    return _mm256_testz_si256(high, high);
}

// Widens a block whose every byte passes Self as Latin-1 does.
template <bool (*Self)(const char *)>
MORVANT_AVX2 inline bool Extend32Avx2(const char *in, jchar *out) {
    if (__builtin_expect(!Self(in), 0)) return false;
    Extend32Store(in, out);
    return true;
}

MORVANT_AVX2 inline void Extend32Latin1Avx2(const char *in, jchar *out) {
    Extend32Store(in, out);
}

MORVANT_AVX2 inline void Replace32Avx2(const char *in, jchar *out) {
    const __m256i v = Load256(in);
    const __m256i q = _mm256_blendv_epi8(v, _mm256_set1_epi8('?'), v);  // by each top bit
    Store256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(q)));
    Store256(out + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(q, 1)));
}

MORVANT_AVX2 inline void Widen32Windows1252Avx2(const char *in, jchar *out) {
    if (!Extend32Avx2<Windows1252SelfBytes256>(in, out)) TableWiden<32>(in, out);
}

template <typename In, typename Out, void (*Block)(const In *, Out *)>
MORVANT_AVX2 MORVANT_OUT_OF_LINE void Avx2Rest(const In *in, std::size_t n, Out *out) noexcept {
    const std::size_t last = n - 32;
    for (std::size_t i = 0; i < last; i += 32) Block(in + i, out + i);
    Block(in + last, out + last);
}

// Shorter than 32 units, one or two SSE2 blocks in place of a call to the
// SSE2 path: short strings are the common case.
template <typename In, typename Out, bool (*Fast32)(const In *, Out *), Loop<In, Out> Rest32,
          bool (*Fast16)(const In *, Out *), Loop<In, Out> Rest16, Loop<In, Out> Short>
MORVANT_AVX2 MORVANT_REALIGN void Avx2Blocks(const In *in, std::size_t n, Out *out) noexcept {
    if (n < 32) {
        if (n < 16) return Short(in, n, out);
        if (!Fast16(in, out)) return Rest16(in, n, out);
        if (!Fast16(in + n - 16, out + n - 16)) Rest16(in + n - 16, 16, out + n - 16);
        return;
    }
    const std::size_t last = n - 32;
    for (std::size_t i = 0; i < last; i += 32) {
        if (__builtin_expect(!Fast32(in + i, out + i), 0)) return Rest32(in + i, n - i, out + i);
    }
    if (!Fast32(in + last, out + last)) Rest32(in + last, 32, out + last);
}

constexpr auto Avx2NarrowLatin1 =
    Avx2Blocks<jchar, char, Pack32Avx2<0x100>, Avx2Rest<jchar, char, Clamp32Avx2<0x100>>,
               Pack16Latin1, Rest16Latin1, ScalarNarrowLatin1>;
constexpr auto Avx2NarrowAscii =
    Avx2Blocks<jchar, char, Pack32Avx2<0x80>, Avx2Rest<jchar, char, Clamp32Avx2<0x80>>, Pack16Ascii,
               Rest16Ascii, ScalarNarrowAscii>;
constexpr auto Avx2NarrowWindows1252 =
    Avx2Blocks<jchar, char, Pack32Avx2<0x100>, Avx2Rest<jchar, char, Patch32Windows1252Avx2>,
               Pack16Latin1, Rest16Windows1252, ScalarNarrowWindows1252>;
// The rest loop of the Latin-1 widening is never reached: every byte is Latin-1.
constexpr auto Avx2WidenLatin1 =
    Avx2Blocks<char, jchar, Extend32Avx2<AnyBytes256>, Avx2Rest<char, jchar, Extend32Latin1Avx2>,
               Extend16Latin1, Rest16WidenLatin1, ScalarWidenLatin1>;
constexpr auto Avx2WidenAscii =
    Avx2Blocks<char, jchar, Extend32Avx2<AsciiBytes256>, Avx2Rest<char, jchar, Replace32Avx2>,
               Extend16Ascii, Rest16WidenAscii, ScalarWidenAscii>;
constexpr auto Avx2WidenWindows1252 =
    Avx2Blocks<char, jchar, Extend32Avx2<Windows1252SelfBytes256>,
               Avx2Rest<char, jchar, Widen32Windows1252Avx2>, Extend16Windows1252,
               Rest16WidenWindows1252, ScalarWidenWindows1252>;

}  // namespace

const CharMapPath Avx2CharMaps = {
    "avx2",          Avx2NarrowLatin1, Avx2NarrowAscii,      Avx2NarrowWindows1252,
    Avx2WidenLatin1, Avx2WidenAscii,   Avx2WidenWindows1252,
};

}  // namespace morvant::jnu

#endif
