// The cases on which every vector path of the char maps must give the scalar
// path's bytes: every unit value, every length around the vector widths,
// every alignment, one unit out of range anywhere in a block, and nothing
// written outside the output. One table for the native test and the path
// test programs of the other targets, each reporting in its own way.
#ifndef MORVANT_TESTS_CHAR_MAPS_CASES_H
#define MORVANT_TESTS_CHAR_MAPS_CASES_H

#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "char_maps_paths.h"

namespace morvant::jnu::cases {

// The vector paths this processor runs.
inline std::vector<const CharMapPath *> VectorPaths() {
    std::vector<const CharMapPath *> paths;
#if MORVANT_CHAR_MAPS_X86
    if (Sse2Usable()) paths.push_back(&Sse2CharMaps);
    if (Avx2Usable()) paths.push_back(&Avx2CharMaps);
#endif
#if MORVANT_CHAR_MAPS_NEON
    if (NeonUsable()) paths.push_back(&NeonCharMaps);
#endif
    return paths;
}

// Each mapping as a member of a path.
struct Narrowing {
    const char *name;
    NarrowFn CharMapPath::*fn;
};
struct Widening {
    const char *name;
    WidenFn CharMapPath::*fn;
};
constexpr Narrowing Narrowings[] = {
    {"NarrowLatin1", &CharMapPath::narrowLatin1},
    {"NarrowAscii", &CharMapPath::narrowAscii},
    {"NarrowWindows1252", &CharMapPath::narrowWindows1252},
};
constexpr Widening Widenings[] = {
    {"WidenLatin1", &CharMapPath::widenLatin1},
    {"WidenAscii", &CharMapPath::widenAscii},
    {"WidenWindows1252", &CharMapPath::widenWindows1252},
};

// Receives one line per mismatch.
using Report = void (*)(const std::string &failure);

constexpr std::size_t Guard = 40;  // elements kept untouched on each side
constexpr unsigned char Fill = 0xA5;

inline unsigned Value(char c) {
    return static_cast<unsigned char>(c);
}
inline unsigned Value(jchar u) {
    return u;
}

// Runs fn over in[0, n) into an output surrounded by guard elements; reports
// a changed guard. Returns the n output elements.
template <typename In, typename Out, typename Fn>
std::vector<Out> MapGuarded(Fn fn, const In *in, std::size_t n, const std::string &what,
                            Report report) {
    std::vector<Out> buffer(n + 2 * Guard);
    std::memset(buffer.data(), Fill, buffer.size() * sizeof(Out));
    fn(in, n, buffer.data() + Guard);
    const std::vector<Out> untouched(Guard, buffer[0]);
    if (!std::equal(untouched.begin(), untouched.end(), buffer.begin()))
        report(what + ": wrote before the output");
    if (!std::equal(untouched.begin(), untouched.end(), buffer.end() - Guard))
        report(what + ": wrote past the output");
    return std::vector<Out>(buffer.begin() + Guard, buffer.end() - Guard);
}

// Maps input[start, start + n) with the scalar and the vector function and
// reports the first element where they differ.
template <typename In, typename Fn>
void ExpectSame(const char *path, const char *mapping, Fn scalar, Fn vector,
                const std::vector<In> &input, std::size_t start, std::size_t n, Report report) {
    using Out = std::conditional_t<std::is_same_v<In, jchar>, char, jchar>;
    const std::string what = std::string(path) + " " + mapping + " n=" + std::to_string(n) +
                             " start=" + std::to_string(start);
    const In *in = input.data() + start;
    const auto want = MapGuarded<In, Out>(scalar, in, n, what + " (scalar)", report);
    const auto got = MapGuarded<In, Out>(vector, in, n, what, report);
    const auto at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    if (static_cast<std::size_t>(at) == n) return;
    char line[96];
    std::snprintf(line, sizeof line, ": input %x at %ld gave %x, scalar %x", Value(in[at]),
                  static_cast<long>(at), Value(got[at]), Value(want[at]));
    report(what + line);
}

// Every narrowing on units and every widening on bytes, from start.
inline void ExpectSameAll(const CharMapPath &path, const std::vector<jchar> &units,
                          const std::vector<char> &bytes, std::size_t start, std::size_t n,
                          Report report) {
    for (const auto &m : Narrowings)
        ExpectSame(path.name, m.name, ScalarCharMaps.*m.fn, path.*m.fn, units, start, n, report);
    for (const auto &m : Widenings)
        ExpectSame(path.name, m.name, ScalarCharMaps.*m.fn, path.*m.fn, bytes, start, n, report);
}

// Units drawn mostly from the ranges the mappings treat apart, so that both
// the whole-vector and the per-unit branches run.
inline std::vector<jchar> RandomUnits(std::mt19937 &rng, std::size_t n) {
    static constexpr jchar Extras[] = {0x20AC, 0x0152, 0x2122, 0x0178, 0x017E, 0x0100, 0xFFFD};
    std::vector<jchar> units(n);
    for (auto &u : units) {
        switch (rng() % 8) {
            case 0:  // anything
                u = static_cast<jchar>(rng());
                break;
            case 1:
                u = Extras[rng() % std::size(Extras)];
                break;
            case 2:
                u = static_cast<jchar>(0x80 + rng() % 0x80);
                break;
            case 3:  // the low byte alone misleads
                u = static_cast<jchar>(0xFF00 + rng() % 0x100);
                break;
            default:  // printable ASCII
                u = static_cast<jchar>(0x20 + rng() % 0x5F);
                break;
        }
    }
    return units;
}

inline std::vector<char> RandomBytes(std::mt19937 &rng, std::size_t n) {
    std::vector<char> bytes(n);
    for (auto &b : bytes) {
        switch (rng() % 4) {
            case 0:
                b = static_cast<char>(rng());
                break;
            case 1:  // the windows-1252 table
                b = static_cast<char>(0x80 + rng() % 0x20);
                break;
            default:
                b = static_cast<char>(0x20 + rng() % 0x5F);
                break;
        }
    }
    return bytes;
}

// Every unit value and every byte value, from several alignments.
inline void EveryUnitAndEveryByte(const CharMapPath &path, Report report) {
    std::vector<jchar> units(0x10000 + 31);
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<jchar>(i);
    std::vector<char> bytes(units.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    for (std::size_t start : {0, 1, 7, 31})
        ExpectSameAll(path, units, bytes, start, 0x10000, report);
}

// Lengths 0..100, then around every multiple of the vector widths up to 260,
// each from several alignments.
inline void RandomInputsOfEveryLengthAndAlignment(const CharMapPath &path, Report report) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 100; ++n) lengths.push_back(n);
    for (std::size_t w = 128; w <= 256; w += 16) {
        for (std::size_t n = w - 2; n <= w + 2; ++n) lengths.push_back(n);
    }
    std::mt19937 rng(20240611);
    for (std::size_t n : lengths) {
        for (std::size_t start = 0; start < 33; start += 3) {
            ExpectSameAll(path, RandomUnits(rng, start + n), RandomBytes(rng, start + n), start, n,
                          report);
        }
    }
}

// One unit that a block's fast test must refuse, in an input otherwise
// inside the range: at every place of a block (its first unit, its last, in
// each 16-unit half of a 32-unit block and in each part of 64 and 128 units
// tested at once), in the first, a middle and the last, overlapping block
// (of 64 or 128 units after a loop of 128-unit ones), with the input at 0 and
// 8 bytes past its start.
inline void ASingleOutOfRangeUnitAnywhere(const CharMapPath &path, Report report) {
    for (std::size_t n : {16, 32, 47, 64, 65, 100, 128, 160, 200, 300, 383}) {
        for (std::size_t start : {0, 4}) {
            for (std::size_t at = 0; at < n; ++at) {
                for (jchar odd : {jchar{0x80}, jchar{0x100}, jchar{0x20AC}, jchar{0x8000}}) {
                    std::vector<jchar> units(start + n, 'a');
                    units[start + at] = odd;
                    std::vector<char> bytes(start + n, 'a');
                    bytes[start + at] = static_cast<char>(odd == 0x100 ? 0x9F : odd & 0xFF);
                    ExpectSameAll(path, units, bytes, start, n, report);
                }
            }
        }
    }
}

// A long input (whose loop may start again at an aligned unit after a first
// block) from every unit alignment of a 32-byte line, with one unit out of
// range in the first block, where the aligned loop starts, in it and last.
inline void ASingleOutOfRangeUnitInALongInput(const CharMapPath &path, Report report) {
    constexpr std::size_t N = 8192 + 300;
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{127},
                               std::size_t{128}, std::size_t{143}, std::size_t{5000}, N - 1}) {
            for (jchar odd : {jchar{0x80}, jchar{0x100}, jchar{0x20AC}}) {
                std::vector<jchar> units(start + N, 'a');
                units[start + at] = odd;
                std::vector<char> bytes(start + N, 'a');
                bytes[start + at] = static_cast<char>(odd == 0x100 ? 0x9F : odd & 0xFF);
                ExpectSameAll(path, units, bytes, start, N, report);
            }
        }
    }
}

// A few units out of range, blocks apart, in an input that maps whole
// elsewhere: a rest loop that maps spans of growing length and goes back to
// its fast blocks after one that maps whole must still map each later one,
// whatever lies between.
inline void OutOfRangeUnitsBlocksApart(const CharMapPath &path, Report report) {
    constexpr std::size_t N = 7000;
    for (std::size_t start : {0, 4}) {
        for (std::size_t first : {0, 70, 127, 128, 200}) {
            for (std::size_t gap : {1, 63, 64, 65, 127, 128, 129, 191, 256, 300, 400, 700, 1500}) {
                for (jchar odd : {jchar{0x80}, jchar{0x100}, jchar{0x20AC}}) {
                    std::vector<jchar> units(start + N, 'a');
                    std::vector<char> bytes(start + N, 'a');
                    for (std::size_t at = first; at < first + 4 * gap; at += gap) {
                        units[start + at] = odd;
                        bytes[start + at] = static_cast<char>(odd == 0x100 ? 0x9F : odd & 0xFF);
                    }
                    ExpectSameAll(path, units, bytes, start, N, report);
                }
            }
        }
    }
}

// The whole table, for the programs that run it in one go.
inline void EveryCase(const CharMapPath &path, Report report) {
    EveryUnitAndEveryByte(path, report);
    RandomInputsOfEveryLengthAndAlignment(path, report);
    ASingleOutOfRangeUnitAnywhere(path, report);
    ASingleOutOfRangeUnitInALongInput(path, report);
    OutOfRangeUnitsBlocksApart(path, report);
}

}  // namespace morvant::jnu::cases

#endif
