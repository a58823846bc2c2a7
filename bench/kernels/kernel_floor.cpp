// The floor loops walk whole vectors and end with the vector that ends at the
// last unit, as the kernels do; shorter inputs take a plain loop.
#include "kernel_floor.h"

#if MORVANT_CHAR_MAPS_X86
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <cstring>

namespace morvant::bench {

#if MORVANT_CHAR_MAPS_X86

namespace {

// One loop per instruction set: a block inlines only into a caller of the
// same target.
template <std::size_t Width, typename In, typename Out>
inline void Short(const In *in, std::size_t n, Out *out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<Out>(in[i]);
}

// Block is a template argument, so the compiler knows the callee and can inline it. With Width 16
// and n = 40, blocks start at 0 and 16, and the last one at 24 covers 24 to 39.
template <std::size_t Width, typename In, typename Out, void (*Block)(const In *, Out *)>
MORVANT_SSE2 MORVANT_REALIGN void Sse2Loop(const In *in, std::size_t n, Out *out) noexcept {
    // Below one full vector, in + n - Width would point before the buffer.
    if (n < Width) return Short<Width>(in, n, out);
    std::size_t i = 0;
    for (; i + Width <= n; i += Width) Block(in + i, out + i);
    // Units the last block shares with the one before are converted twice to the same values,
    // which holds only while input and output do not overlap.
    if (i < n) Block(in + n - Width, out + n - Width);
}

// With Width 32 and n = 64 the loop covers everything and the tail is skipped; n = 70 adds a block
// at 38.
template <std::size_t Width, typename In, typename Out, void (*Block)(const In *, Out *)>
MORVANT_AVX2 MORVANT_REALIGN void Avx2Loop(const In *in, std::size_t n, Out *out) noexcept {
    if (n < Width) return Short<Width>(in, n, out);
    std::size_t i = 0;
    for (; i + Width <= n; i += Width) Block(in + i, out + i);
    if (i < n) Block(in + n - Width, out + n - Width);
}

MORVANT_SSE2 inline void Pack16(const jchar *in, char *out) {
    const auto *v = reinterpret_cast<const __m128i *>(in);
    // The pack saturates signed 16-bit units: 0x00E9 gives 0xE9, but 0x20AC gives 0xFF. Loads and
    // stores are unaligned because the tail block can start at any unit.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                     _mm_packus_epi16(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)));
}

MORVANT_SSE2 inline void Unpack16(const char *in, jchar *out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    auto *w = reinterpret_cast<__m128i *>(out);
    // Interleaving with zero bytes puts each byte in the low half of a unit, so 0xE9 becomes
    // 0x00E9.
    _mm_storeu_si128(w, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
    _mm_storeu_si128(w + 1, _mm_unpackhi_epi8(v, _mm_setzero_si128()));
}

MORVANT_AVX2 inline void Pack32(const jchar *in, char *out) {
    const auto *v = reinterpret_cast<const __m256i *>(in);
    const __m256i packed = _mm256_packus_epi16(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1));
    // The pack works within 128-bit lanes and leaves units 0-7, 16-23, 8-15, 24-31; 0xD8 picks
    // quadwords 0, 2, 1, 3 to restore the order.
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_permute4x64_epi64(packed, 0xD8));
}

MORVANT_AVX2 inline void Extend32(const char *in, jchar *out) {
    const auto *v = reinterpret_cast<const __m128i *>(in);
    auto *w = reinterpret_cast<__m256i *>(out);
    _mm256_storeu_si256(w, _mm256_cvtepu8_epi16(_mm_loadu_si128(v)));
    _mm256_storeu_si256(w + 1, _mm256_cvtepu8_epi16(_mm_loadu_si128(v + 1)));
}

}  // namespace

void NarrowFloorSse2(const jchar *in, std::size_t n, char *out) noexcept {
    Sse2Loop<16, jchar, char, Pack16>(in, n, out);
}
void WidenFloorSse2(const char *in, std::size_t n, jchar *out) noexcept {
    Sse2Loop<16, char, jchar, Unpack16>(in, n, out);
}
void NarrowFloorAvx2(const jchar *in, std::size_t n, char *out) noexcept {
    // Callers check Avx2Usable first, since a CPU without AVX2 faults on these instructions.
    Avx2Loop<32, jchar, char, Pack32>(in, n, out);
}
void WidenFloorAvx2(const char *in, std::size_t n, jchar *out) noexcept {
    Avx2Loop<32, char, jchar, Extend32>(in, n, out);
}

MORVANT_SSE2 void FlushLine(const void *p) {
    _mm_clflush(p);
}

MORVANT_SSE2 void FlushFence() {
    // Makes the flushes complete before the loads of the timed call.
    _mm_mfence();
}

std::string CpuModel() {
    unsigned words[12] = {};
    for (unsigned i = 0; i < 3; ++i) {
        if (!__get_cpuid(0x80000002 + i, &words[4 * i], &words[4 * i + 1], &words[4 * i + 2],
                         &words[4 * i + 3]))
            return "unknown x86";
    }
    // The spare zero byte ends the text even when the CPU fills all 48.
    char text[sizeof words + 1] = {};
    std::memcpy(text, words, sizeof words);
    std::string model = text;
    // For an all-blank name the search returns npos, and erase then empties the string.
    model.erase(0, model.find_first_not_of(' '));
    return model;
}

#else

// Nothing is evicted here, but Paths() in the kernel benchmark is empty on such builds too, so
// Compare prints no cold rows.
void FlushLine(const void *) {}
void FlushFence() {}
std::string CpuModel() {
    return "unknown";
}

#endif

}  // namespace morvant::bench
