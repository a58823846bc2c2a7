// The SSE2 path, and which of the x86 paths this processor runs.
#include "char_maps_x86.h"

#if MORVANT_CHAR_MAPS_X86

#include <cpuid.h>

namespace morvant::jnu {
namespace {

using namespace x86;

constexpr auto Sse2NarrowLatin1 =
    blocks::Blocks<16, jchar, char, Pack16Latin1, Rest16Latin1, ScalarNarrowLatin1>;
constexpr auto Sse2NarrowAscii =
    blocks::Blocks<16, jchar, char, Pack16Ascii, Rest16Ascii, ScalarNarrowAscii>;
constexpr auto Sse2NarrowWindows1252 =
    blocks::Blocks<16, jchar, char, Pack16Latin1, Rest16Windows1252, ScalarNarrowWindows1252>;
constexpr auto Sse2WidenLatin1 =
    blocks::Blocks<16, char, jchar, Extend16Latin1, Rest16WidenLatin1, ScalarWidenLatin1>;
constexpr auto Sse2WidenAscii =
    blocks::Blocks<16, char, jchar, Extend16Ascii, Rest16WidenAscii, ScalarWidenAscii>;
constexpr auto Sse2WidenWindows1252 =
    blocks::Blocks<16, char, jchar, Extend16Windows1252, Rest16WidenWindows1252,
                   ScalarWidenWindows1252>;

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
