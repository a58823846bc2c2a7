// The SSE2 blocks and loops shared by the SSE2 and AVX2 paths (the AVX2 path
// does inputs of 16 to 31 units in SSE2 blocks), split into a fast block and
// a rest loop (char_maps_blocks.h).
#ifndef MORVANT_JNU_CHAR_MAPS_X86_H
#define MORVANT_JNU_CHAR_MAPS_X86_H

#include "char_maps_blocks.h"

#if MORVANT_CHAR_MAPS_X86

#include <immintrin.h>

namespace morvant::jnu::x86 {

using blocks::Loop;

// The bits of a unit at or above limit (a power of two up to 0x100).
constexpr short HighBits(unsigned Limit) {
    return static_cast<short>(0xFFFFu & ~(Limit - 1u));
}

MORVANT_SSE2 inline __m128i Load128(const void *p) {
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
}
MORVANT_SSE2 inline void Store128(void *p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i *>(p), v);
}

MORVANT_SSE2 inline __m128i Select128(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// ---- Narrowing: 16 units ----------------------------------------------------

template <unsigned Limit>
MORVANT_SSE2 inline bool Pack16Sse2(const jchar *in, char *out) {
    const __m128i a = Load128(in);
    const __m128i b = Load128(in + 8);
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(HighBits(Limit)));
    if (__builtin_expect(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF,
                         0))
        return false;
    Store128(out, _mm_packus_epi16(a, b));
    return true;
}

// 64 units, every vector loaded once and one test for them all, as the AVX2
// path's 128-unit blocks: 31 instructions a turn where four 16-unit blocks
// took 60 (the floor loop: 28), which from the last-level cache ran at their
// instruction rate.
template <unsigned Limit>
MORVANT_SSE2 inline bool Pack64Sse2(const jchar *in, char *out) {
    __m128i v[8];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < 8; ++k) v[k] = Load128(in + 8 * k);
    __m128i any = v[0];
#pragma GCC unroll 8
    for (std::size_t k = 1; k < 8; ++k) any = _mm_or_si128(any, v[k]);
    const __m128i high = _mm_and_si128(any, _mm_set1_epi16(HighBits(Limit)));
    if (__builtin_expect(_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) != 0xFFFF, 0))
        return false;
#pragma GCC unroll 4
    for (std::size_t k = 0; k < 4; ++k)
        Store128(out + 16 * k, _mm_packus_epi16(v[2 * k], v[2 * k + 1]));
    return true;
}

// The byte mask of a block's units below Limit, in the order packing puts them.
template <unsigned Limit>
MORVANT_SSE2 inline __m128i BelowMask16(__m128i a, __m128i b) {
    const __m128i high = _mm_set1_epi16(HighBits(Limit));
    return _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), _mm_setzero_si128()),
                           _mm_cmpeq_epi16(_mm_and_si128(b, high), _mm_setzero_si128()));
}

// The packed block with '?' for every unit the mask does not keep: one select
// of the packed bytes rather than one of each half before packing.
MORVANT_SSE2 inline __m128i PackOrQuestionMark(__m128i below, __m128i a, __m128i b) {
    return Select128(below, _mm_packus_epi16(a, b), _mm_set1_epi8('?'));
}

template <unsigned Limit>
MORVANT_SSE2 inline void Clamp16Sse2(const jchar *in, char *out) {
    const __m128i a = Load128(in);
    const __m128i b = Load128(in + 8);
    Store128(out, PackOrQuestionMark(BelowMask16<Limit>(a, b), a, b));
}

MORVANT_SSE2 inline void Patch16Windows1252Sse2(const jchar *in, char *out) {
    const __m128i a = Load128(in);
    const __m128i b = Load128(in + 8);
    const __m128i latin1 = BelowMask16<0x100>(a, b);
    Store128(out, PackOrQuestionMark(latin1, a, b));
    blocks::PatchWindows1252<1>(in, out,
                                ~static_cast<unsigned>(_mm_movemask_epi8(latin1)) & 0xFFFFu);
}

// ---- Widening: 16 bytes -------------------------------------------------------

MORVANT_SSE2 inline void Widen16Store(__m128i bytes, jchar *out) {
    const __m128i zero = _mm_setzero_si128();
    Store128(out, _mm_unpacklo_epi8(bytes, zero));
    Store128(out + 8, _mm_unpackhi_epi8(bytes, zero));
}

MORVANT_SSE2 inline bool AsciiBytes128(__m128i v) {
    return _mm_movemask_epi8(v) == 0;
}
// Bytes 0x80..0x9F are the signed bytes below -96.
MORVANT_SSE2 inline bool Windows1252SelfBytes128(__m128i v) {
    return _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-96))) == 0;
}
MORVANT_SSE2 inline bool AnyBytes128(__m128i) {
    return true;
}
// The same tests of four vectors at once.
MORVANT_SSE2 inline bool AsciiBytes512(const __m128i *v) {
    return AsciiBytes128(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3])));
}
MORVANT_SSE2 inline bool Windows1252SelfBytes512(const __m128i *v) {
    const __m128i c1 = _mm_set1_epi8(-96);
    const __m128i table =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v[0], c1), _mm_cmplt_epi8(v[1], c1)),
                     _mm_or_si128(_mm_cmplt_epi8(v[2], c1), _mm_cmplt_epi8(v[3], c1)));
    return _mm_movemask_epi8(table) == 0;
}

// Widens a block whose every byte passes Self as Latin-1 does.
template <bool (*Self)(__m128i)>
MORVANT_SSE2 inline bool Extend16Sse2(const char *in, jchar *out) {
    const __m128i v = Load128(in);
    if (__builtin_expect(!Self(v), 0)) return false;
    Widen16Store(v, out);
    return true;
}

// 64 bytes, one test for the four vectors (a byte of the windows-1252 table
// or, in ASCII, above 0x7F refuses them all).
template <bool (*Self)(const __m128i *)>
MORVANT_SSE2 inline bool Extend64Sse2(const char *in, jchar *out) {
    __m128i v[4];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < 4; ++k) v[k] = Load128(in + 16 * k);
    if (__builtin_expect(!Self(v), 0)) return false;
#pragma GCC unroll 4
    for (std::size_t k = 0; k < 4; ++k) Widen16Store(v[k], out + 16 * k);
    return true;
}

MORVANT_SSE2 inline void Replace16Sse2(const char *in, jchar *out) {
    const __m128i v = Load128(in);
    const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());  // bytes 0x80..0xFF
    Widen16Store(Select128(high, _mm_set1_epi8('?'), v), out);
}

MORVANT_SSE2 inline void Widen16Latin1Sse2(const char *in, jchar *out) {
    Widen16Store(Load128(in), out);
}

// Widened as Latin-1, then each byte 0x80..0x9F through the table: one in
// eight such bytes took 110 ns for 256 where the scalar loop of every byte of
// a block took 78.
MORVANT_SSE2 inline void Widen16Windows1252Sse2(const char *in, jchar *out) {
    const __m128i v = Load128(in);
    Widen16Store(v, out);
    blocks::PatchWindows1252<1>(
        in, out, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-96)))));
}

// The 16-unit fast blocks of each mapping and their rest loops (the AVX2
// path's for 16 to 31 units too).
constexpr auto Pack16Latin1 = Pack16Sse2<0x100>;
constexpr auto Pack16Ascii = Pack16Sse2<0x80>;
constexpr auto Rest16Latin1 = blocks::RestBlocks<16, jchar, char, Clamp16Sse2<0x100>>;
constexpr auto Rest16Ascii = blocks::RestBlocks<16, jchar, char, Clamp16Sse2<0x80>>;
constexpr auto Rest16Windows1252 = blocks::RestBlocks<16, jchar, char, Patch16Windows1252Sse2>;
constexpr auto Extend16Latin1 = Extend16Sse2<AnyBytes128>;
constexpr auto Extend16Ascii = Extend16Sse2<AsciiBytes128>;
constexpr auto Extend16Windows1252 = Extend16Sse2<Windows1252SelfBytes128>;
// Never reached (every byte is Latin-1), but a loop like the others.
constexpr auto Rest16WidenLatin1 = blocks::RestBlocks<16, char, jchar, Widen16Latin1Sse2>;
constexpr auto Rest16WidenAscii = blocks::RestBlocks<16, char, jchar, Replace16Sse2>;
constexpr auto Rest16WidenWindows1252 = blocks::RestBlocks<16, char, jchar, Widen16Windows1252Sse2>;

}  // namespace morvant::jnu::x86

#endif
#endif
