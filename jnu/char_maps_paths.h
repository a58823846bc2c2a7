// The implementations behind the char_maps.h functions: a portable scalar one
// and, on x86 processors, SSE2 and AVX2 ones, on ARM a NEON one. Every
// path gives the same bytes; the public functions use the fastest one the
// processor runs, chosen on the first call.
#ifndef MORVANT_JNU_CHAR_MAPS_PATHS_H
#define MORVANT_JNU_CHAR_MAPS_PATHS_H

#include <jni.h>

#include <cstddef>

// SSE2 is the x86-64 baseline. 32-bit builds target processors without it
// (MinGW i686 and Debian i386 by default): their vector functions carry target
// attributes of their own and run only where cpuid reports SSE2.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define MORVANT_CHAR_MAPS_X86 1
#define MORVANT_SSE2 __attribute__((target("sse2")))
#define MORVANT_AVX2 __attribute__((target("avx2")))
#define MORVANT_VECTOR MORVANT_SSE2
// On 32-bit x86 a caller may leave the stack only 4-byte aligned (the Windows
// convention, and code of other compilers): the vector entry points realign it
// before anything spills a vector there.
#if defined(__i386__)
#define MORVANT_REALIGN __attribute__((force_align_arg_pointer))
#else
#define MORVANT_REALIGN
#endif
#else
#define MORVANT_CHAR_MAPS_X86 0
#endif

// NEON is part of every 64-bit ARM processor; on 32-bit ARM with the hard-float
// ABI (armhf, whose baseline has no NEON) its functions are built for it and
// taken where the processor reports it (NeonUsable). Its blocks take the bytes
// of a unit in little-endian order.
#if ((defined(__aarch64__) && defined(__ARM_NEON) && !defined(__AARCH64EB__)) ||                   \
     (defined(__arm__) && defined(__ARM_PCS_VFP) && !defined(__ARMEB__) && defined(__linux__))) && \
    defined(__GNUC__)
#define MORVANT_CHAR_MAPS_NEON 1
#if defined(__aarch64__)
#define MORVANT_VECTOR
#else
#define MORVANT_VECTOR __attribute__((target("fpu=neon")))
#endif
#define MORVANT_REALIGN
#else
#define MORVANT_CHAR_MAPS_NEON 0
#endif

// Every kernel starts on a 64-byte line. Left to the linker, the same
// instructions may or may not cross a line at a short call's path or a loop's
// top, which changes their time by about a cycle per call or per turn: a
// kernel's speed then follows where it happens to lie, not what it does.
#if defined(__GNUC__)
#define MORVANT_KERNEL __attribute__((aligned(64)))
#else
#define MORVANT_KERNEL
#endif

namespace morvant::jnu {

using NarrowFn = void (*)(const jchar *in, std::size_t n, char *out) noexcept;
using WidenFn = void (*)(const char *in, std::size_t n, jchar *out) noexcept;

struct CharMapPath {
    const char *name;
    NarrowFn narrowLatin1;
    NarrowFn narrowAscii;
    NarrowFn narrowWindows1252;
    WidenFn widenLatin1;
    WidenFn widenAscii;
    WidenFn widenWindows1252;
};

// windows-1252 bytes 0x80 to 0x9F; U+FFFD for the five the code page leaves
// undefined.
inline constexpr jchar windows1252DecodeTable[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 88-8F
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 98-9F
};

extern const CharMapPath ScalarCharMaps;
#if MORVANT_CHAR_MAPS_X86
extern const CharMapPath Sse2CharMaps;  // only where Sse2Usable()
extern const CharMapPath Avx2CharMaps;  // only where Avx2Usable()
bool Sse2Usable() noexcept;
bool Avx2Usable() noexcept;
#endif
#if MORVANT_CHAR_MAPS_NEON
extern const CharMapPath NeonCharMaps;  // only where NeonUsable()
bool NeonUsable() noexcept;
#endif

// The windows-1252 byte of one unit, '?' when the code page lacks it: the 27
// characters above U+00FF that it holds lie in four 256-unit pages (U+01xx,
// U+02xx, U+20xx, U+21xx), found by the unit's high byte and then its low one,
// two loads and no branch. Inline: the vector paths call it for each unit
// above U+00FF, where a call made their loops keep their constants on the
// stack.
namespace windows1252 {
struct Pages {
    unsigned char page[256];      // the row of each high byte; 4: none
    unsigned char bytes[5][256];  // '?' where the page has no character
};
constexpr int PageOf(unsigned highByte) {
    return highByte == 0x01   ? 0
           : highByte == 0x02 ? 1
           : highByte == 0x20 ? 2
           : highByte == 0x21 ? 3
                              : 4;
}
// From the decoding table: every unit it gives above U+00FF, but U+FFFD.
constexpr Pages MakePages() {
    Pages pages{};
    for (unsigned high = 0; high < 256; ++high)
        pages.page[high] = static_cast<unsigned char>(PageOf(high));
    for (auto &row : pages.bytes) {
        for (auto &b : row) b = '?';
    }
    for (unsigned b = 0; b < 32; ++b) {
        const jchar unit = windows1252DecodeTable[b];
        if (unit > 0xFF && unit != 0xFFFD)
            pages.bytes[PageOf(unit >> 8)][unit & 0xFF] = static_cast<unsigned char>(0x80 + b);
    }
    return pages;
}
inline constexpr Pages pages = MakePages();
}  // namespace windows1252

// The byte of a unit above U+00FF.
inline char Windows1252ByteAbove(jchar unit) noexcept {
    return static_cast<char>(
        windows1252::pages.bytes[windows1252::pages.page[unit >> 8]][unit & 0xFF]);
}
// The unit of a byte 0x80 to 0x9F.
inline jchar Windows1252UnitOfTableByte(char byte) noexcept {
    return windows1252DecodeTable[static_cast<unsigned char>(byte) - 0x80];
}
inline char Windows1252Byte(jchar unit) noexcept {
    return unit < 0x100 ? static_cast<char>(unit) : Windows1252ByteAbove(unit);
}

// The scalar mappings, also the vector paths' fallback for inputs shorter
// than a vector.
void ScalarNarrowLatin1(const jchar *in, std::size_t n, char *out) noexcept;
void ScalarNarrowAscii(const jchar *in, std::size_t n, char *out) noexcept;
void ScalarNarrowWindows1252(const jchar *in, std::size_t n, char *out) noexcept;
void ScalarWidenLatin1(const char *in, std::size_t n, jchar *out) noexcept;
void ScalarWidenAscii(const char *in, std::size_t n, jchar *out) noexcept;
void ScalarWidenWindows1252(const char *in, std::size_t n, jchar *out) noexcept;

}  // namespace morvant::jnu

#endif
