// Fuzzes the byte <-> UTF-16 mappings of the three encodings converted in
// native code, against tables written out here independently of the library.
//
// Input: the first byte picks the encoding; the rest is read as bytes (to
// widen) and as little-endian UTF-16 units (to narrow). Properties:
//   - no crash, no read or write out of bounds (ASan; guard units around
//     every output);
//   - the output has exactly as many units as the input;
//   - every unit maps as the encoding's table says;
//   - widening then narrowing gives back every byte the encoding defines.
#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "char_maps.h"
#if __has_include("char_maps_paths.h")
#include "char_maps_paths.h"
#define MORVANT_FUZZ_PATHS 1
#endif

namespace {

using namespace morvant::jnu;

// windows-1252's 0x80..0x9F; 0 for the five bytes it leaves undefined.
constexpr jchar Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

enum Encoding { Latin1, Ascii, Windows1252, Encodings };

// The unit of byte b, and whether the encoding defines b.
jchar ExpectedUnit(Encoding e, unsigned char b, bool &defined) {
    defined = true;
    switch (e) {
        case Latin1:
            return b;
        case Ascii:
            defined = b < 0x80;
            return defined ? b : u'?';
        default:
            if (b < 0x80 || b >= 0xA0) return b;
            defined = Cp1252High[b - 0x80] != 0;
            return defined ? Cp1252High[b - 0x80] : 0xFFFD;
    }
}

// The byte of unit u: '?' where the encoding has none.
char ExpectedByteOf(Encoding e, jchar u) {
    switch (e) {
        case Latin1:
            return u < 0x100 ? static_cast<char>(u) : '?';
        case Ascii:
            return u < 0x80 ? static_cast<char>(u) : '?';
        default:
            // U+0080..U+009F too pass through as their own bytes.
            if (u < 0x100) return static_cast<char>(u);
            for (int i = 0; i < 32; ++i) {
                if (Cp1252High[i] != 0 && Cp1252High[i] == u) return static_cast<char>(0x80 + i);
            }
            return '?';
    }
}

// ExpectedByteOf for every unit, worked out once.
char ExpectedByte(Encoding e, jchar u) {
    static const std::vector<char> table = [] {
        std::vector<char> t(Encodings * 0x10000);
        for (int enc = 0; enc < Encodings; ++enc) {
            for (unsigned u = 0; u < 0x10000; ++u) {
                t[enc * 0x10000 + u] =
                    ExpectedByteOf(static_cast<Encoding>(enc), static_cast<jchar>(u));
            }
        }
        return t;
    }();
    return table[e * 0x10000 + u];
}

struct Maps {
    void (*narrow[Encodings])(const jchar *, std::size_t, char *) noexcept;
    void (*widen[Encodings])(const char *, std::size_t, jchar *) noexcept;
};

constexpr jchar Guard16 = 0xA5A5;
constexpr char Guard8 = 0x5A;

void Check(const Maps &maps, Encoding e, const std::uint8_t *data, std::size_t size) {
    const std::size_t n = size;
    // Widen the bytes; a guard unit on each side of the output.
    std::vector<jchar> wide(n + 2, Guard16);
    maps.widen[e](reinterpret_cast<const char *>(data), n, wide.data() + 1);
    if (wide[0] != Guard16 || wide[n + 1] != Guard16) std::abort();
    for (std::size_t i = 0; i < n; ++i) {
        bool defined = false;
        if (wide[i + 1] != ExpectedUnit(e, data[i], defined)) std::abort();
    }
    // Narrow them back: every defined byte returns.
    std::vector<char> back(n + 2, Guard8);
    maps.narrow[e](wide.data() + 1, n, back.data() + 1);
    if (back[0] != Guard8 || back[n + 1] != Guard8) std::abort();
    for (std::size_t i = 0; i < n; ++i) {
        bool defined = false;
        ExpectedUnit(e, data[i], defined);
        const char want = defined ? static_cast<char>(data[i]) : '?';
        if (back[i + 1] != want) std::abort();
    }
    // Narrow the same input read as UTF-16 units.
    const std::size_t units = n / 2;
    std::vector<jchar> in(units);
    for (std::size_t i = 0; i < units; ++i) {
        in[i] = static_cast<jchar>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    std::vector<char> narrow(units + 2, Guard8);
    maps.narrow[e](in.data(), units, narrow.data() + 1);
    if (narrow[0] != Guard8 || narrow[units + 1] != Guard8) std::abort();
    for (std::size_t i = 0; i < units; ++i) {
        if (narrow[i + 1] != ExpectedByte(e, in[i])) std::abort();
    }
}

void CheckAll(const Maps &maps, const std::uint8_t *data, std::size_t size) {
    if (size == 0) return;
    const auto e = static_cast<Encoding>(data[0] % Encodings);
    Check(maps, e, data + 1, size - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const Maps library = {{NarrowLatin1, NarrowAscii, NarrowWindows1252},
                                 {WidenLatin1, WidenAscii, WidenWindows1252}};
    CheckAll(library, data, size);
#ifdef MORVANT_FUZZ_PATHS
    // Every implementation behind them, whichever the processor would choose.
    auto pathMaps = [](const CharMapPath &p) {
        return Maps{{p.narrowLatin1, p.narrowAscii, p.narrowWindows1252},
                    {p.widenLatin1, p.widenAscii, p.widenWindows1252}};
    };
    CheckAll(pathMaps(ScalarCharMaps), data, size);
#if MORVANT_CHAR_MAPS_X86
    if (Sse2Usable()) CheckAll(pathMaps(Sse2CharMaps), data, size);
    if (Avx2Usable()) CheckAll(pathMaps(Avx2CharMaps), data, size);
#endif
#if MORVANT_CHAR_MAPS_NEON
    if (NeonUsable()) CheckAll(pathMaps(NeonCharMaps), data, size);
#endif
#endif
    return 0;
}
