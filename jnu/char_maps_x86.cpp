// The SSE2 path, and which of the x86 paths this processor runs.
#include "char_maps_x86.h"

#if MORVANT_CHAR_MAPS_X86

#include <cpuid.h>

namespace morvant::jnu {
namespace {

using namespace x86;

using blocks::Blocks;
using blocks::RestThenFast;

// From 64 units, blocks of 64 (Pack64Sse2, Extend64Sse2), where 16-unit ones
// ran at their instruction rate (1.3x the floor at 1M); from the first that
// does not map, the rest loop of 16-unit blocks (Rest16), by spans between
// tests of 64 units again (blocks::RestThenFast); 16 to 63 units in blocks of
// 16.
template <unsigned Limit, Loop<jchar, char> Rest16, Loop<jchar, char> Short>
constexpr auto Sse2Narrow = Blocks<64, jchar, char, Pack64Sse2<Limit>,
                                   RestThenFast<16, 64, jchar, char, Rest16, Pack64Sse2<Limit>>,
                                   Blocks<16, jchar, char, Pack16Sse2<Limit>, Rest16, Short>>;
constexpr auto Sse2NarrowLatin1 = Sse2Narrow<0x100, Rest16Latin1, ScalarNarrowLatin1>;
constexpr auto Sse2NarrowAscii = Sse2Narrow<0x80, Rest16Ascii, ScalarNarrowAscii>;
constexpr auto Sse2NarrowWindows1252 =
    Sse2Narrow<0x100, Rest16Windows1252, ScalarNarrowWindows1252>;

template <bool (*Self64)(const __m128i *), bool (*Fast16)(const char *, jchar *),
          Loop<char, jchar> Rest16, Loop<char, jchar> Short>
constexpr auto Sse2Widen = Blocks<64, char, jchar, Extend64Sse2<Self64>,
                                  RestThenFast<16, 64, char, jchar, Rest16, Extend64Sse2<Self64>>,
                                  Blocks<16, char, jchar, Fast16, Rest16, Short>>;
// Latin-1 has no test to share: its 64-byte blocks took 1.08-1.13x the floor
// from 4K to 64K, where 16-byte ones take 1.00.
constexpr auto Sse2WidenLatin1 =
    Blocks<16, char, jchar, Extend16Latin1, Rest16WidenLatin1, ScalarWidenLatin1>;
constexpr auto Sse2WidenAscii =
    Sse2Widen<AsciiBytes512, Extend16Ascii, Rest16WidenAscii, ScalarWidenAscii>;
constexpr auto Sse2WidenWindows1252 = Sse2Widen<Windows1252SelfBytes512, Extend16Windows1252,
                                                Rest16WidenWindows1252, ScalarWidenWindows1252>;

}  // namespace

const CharMapPath Sse2CharMaps = {
    "sse2",          Sse2NarrowLatin1, Sse2NarrowAscii,      Sse2NarrowWindows1252,
    Sse2WidenLatin1, Sse2WidenAscii,   Sse2WidenWindows1252,
};

// cpuid and xgetbv asked directly: the compiler's __builtin_cpu_supports
// brings in a runtime constructor that would run when the library loads.
bool Sse2Usable() noexcept {
#if defined(__x86_64__)
    return true;
#else
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2) != 0;
#endif
}

bool Avx2Usable() noexcept {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    unsigned xcr0Low, xcr0High;
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    (void)xcr0High;
    if ((xcr0Low & 0x6) != 0x6) return false;  // the OS saves XMM and YMM state
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
}

}  // namespace morvant::jnu

#endif
