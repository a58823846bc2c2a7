// The tables, the portable scalar mappings and the choice of the path that
// the public mapping functions take.
#include "char_maps.h"

#include <atomic>

#if defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
#endif

#include "char_maps_paths.h"

namespace morvant::jnu {

namespace {

constexpr char Replacement = '?';

// The 27 characters above U+00FF that windows-1252 holds, with their bytes. Constant-initialised:
// nothing runs when the library loads.
struct Windows1252Extra {
    jchar unit;
    unsigned char byte;
};

constexpr Windows1252Extra Windows1252Extras[27] = {
    {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E},
    {0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
};

// The 27 characters sit in four 256-unit pages (U+01xx, U+02xx, U+20xx,
// U+21xx): one table row per page, '?' where the page has no character.
constexpr int Windows1252Page(unsigned highByte) {
    return highByte == 0x01   ? 0
           : highByte == 0x02 ? 1
           : highByte == 0x20 ? 2
           : highByte == 0x21 ? 3
                              : -1;
}

struct Windows1252Pages {
    unsigned char bytes[4][256];
};

constexpr Windows1252Pages MakeWindows1252Pages() {
    Windows1252Pages pages{};
    for (auto &page : pages.bytes) {
        for (auto &b : page) b = Replacement;
    }
    for (const auto &e : Windows1252Extras)
        pages.bytes[Windows1252Page(e.unit >> 8)][e.unit & 0xFF] = e.byte;
    return pages;
}

constexpr Windows1252Pages PageBytes = MakeWindows1252Pages();

const CharMapPath &SelectCharMaps() noexcept {
#if MORVANT_CHAR_MAPS_X86
    return Avx2Usable() ? Avx2CharMaps : Sse2Usable() ? Sse2CharMaps : ScalarCharMaps;
#elif MORVANT_CHAR_MAPS_NEON
    return NeonUsable() ? NeonCharMaps : ScalarCharMaps;
#else
    return ScalarCharMaps;
#endif
}

}  // namespace

#if MORVANT_CHAR_MAPS_NEON
// Every 64-bit ARM processor has NEON; on 32-bit ARM the kernel's record of the processor's
// features tells (the x86 paths ask cpuid).
bool NeonUsable() noexcept {
#if defined(__aarch64__)
    return true;
#else
    return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
}
#endif

// Chosen on the first call rather than at load time: loading the library runs
// none of its code. Racing first calls store the same pointer.
std::atomic<const CharMapPath *> chosenCharMaps{nullptr};

MORVANT_KERNEL void ScalarNarrowLatin1(const jchar *in, std::size_t n, char *out) noexcept {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] < 0x100 ? static_cast<char>(in[i]) : Replacement;
}

MORVANT_KERNEL void ScalarNarrowAscii(const jchar *in, std::size_t n, char *out) noexcept {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] < 0x80 ? static_cast<char>(in[i]) : Replacement;
}

MORVANT_KERNEL void ScalarWidenLatin1(const char *in, std::size_t n, jchar *out) noexcept {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(in[i]);
}

MORVANT_KERNEL void ScalarWidenAscii(const char *in, std::size_t n, jchar *out) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        out[i] = b < 0x80 ? b : static_cast<jchar>(Replacement);
    }
}

char Windows1252Byte(jchar unit) noexcept {
    if (unit < 0x100) return static_cast<char>(unit);
    const int page = Windows1252Page(unit >> 8);
    return page < 0 ? Replacement : static_cast<char>(PageBytes.bytes[page][unit & 0xFF]);
}

MORVANT_KERNEL void ScalarNarrowWindows1252(const jchar *in, std::size_t n, char *out) noexcept {
    for (std::size_t i = 0; i < n; ++i) out[i] = Windows1252Byte(in[i]);
}

MORVANT_KERNEL void ScalarWidenWindows1252(const char *in, std::size_t n, jchar *out) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? windows1252DecodeTable[b - 0x80] : b;
    }
}

const CharMapPath ScalarCharMaps = {
    "scalar",          ScalarNarrowLatin1, ScalarNarrowAscii,      ScalarNarrowWindows1252,
    ScalarWidenLatin1, ScalarWidenAscii,   ScalarWidenWindows1252,
};

const CharMapPath &ChooseCharMaps() noexcept {
    const CharMapPath *path = &SelectCharMaps();
    chosenCharMaps.store(path, std::memory_order_release);
    return *path;
}

}  // namespace morvant::jnu
