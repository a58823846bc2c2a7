// The vector mappings against the scalar ones: same bytes for every unit
// value, every length around the vector widths, every alignment, and nothing
// written outside the output.
#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <type_traits>
#include <vector>

#include "char_maps.h"
#include "char_maps_paths.h"

namespace morvant::jnu {
namespace {

std::vector<const CharMapPath *> VectorPaths() {
    std::vector<const CharMapPath *> paths;
#if MORVANT_CHAR_MAPS_X86
    paths.push_back(&Sse2CharMaps);
    if (Avx2Usable()) paths.push_back(&Avx2CharMaps);
#endif
    return paths;
}

// Each mapping as its scalar and its vector function of one path.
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

constexpr std::size_t Guard = 40;  // elements kept untouched on each side
constexpr unsigned char Fill = 0xA5;

// Runs fn over in[0, n) into an output surrounded by guard elements; fails
// when a guard changed. Returns the n output elements.
template <typename In, typename Out, typename Fn>
std::vector<Out> MapGuarded(Fn fn, const In *in, std::size_t n) {
    std::vector<Out> buffer(n + 2 * Guard);
    std::memset(buffer.data(), Fill, buffer.size() * sizeof(Out));
    fn(in, n, buffer.data() + Guard);
    const std::vector<Out> untouched(Guard, buffer[0]);
    EXPECT_EQ(std::vector<Out>(buffer.begin(), buffer.begin() + Guard), untouched)
        << "wrote before the output, n=" << n;
    EXPECT_EQ(std::vector<Out>(buffer.end() - Guard, buffer.end()), untouched)
        << "wrote past the output, n=" << n;
    return std::vector<Out>(buffer.begin() + Guard, buffer.end() - Guard);
}

// Index of the first difference, or -1.
template <typename T>
long FirstDifference(const std::vector<T> &a, const std::vector<T> &b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

unsigned Value(char c) {
    return static_cast<unsigned char>(c);
}
unsigned Value(jchar u) {
    return u;
}

template <typename In, typename Fn>
void ExpectSame(Fn scalar, Fn vector, const std::vector<In> &input, std::size_t start,
                std::size_t n) {
    using Out = std::conditional_t<std::is_same_v<In, jchar>, char, jchar>;
    const In *in = input.data() + start;
    const auto want = MapGuarded<In, Out>(scalar, in, n);
    const auto got = MapGuarded<In, Out>(vector, in, n);
    const long at = FirstDifference(got, want);
    if (at < 0) return;
    ADD_FAILURE() << "n=" << n << " start=" << start << ": input " << std::hex << Value(in[at])
                  << " gave " << Value(got[at]) << ", scalar " << Value(want[at]);
}

// Units drawn mostly from the ranges the mappings treat apart, so that both
// the whole-vector and the per-unit branches run.
std::vector<jchar> RandomUnits(std::mt19937 &rng, std::size_t n) {
    static constexpr jchar extras[] = {0x20AC, 0x0152, 0x2122, 0x0178, 0x017E, 0x0100, 0xFFFD};
    std::vector<jchar> units(n);
    for (auto &u : units) {
        switch (rng() % 8) {
            case 0:
                u = static_cast<jchar>(rng());
                break;  // anything
            case 1:
                u = extras[rng() % std::size(extras)];
                break;
            case 2:
                u = static_cast<jchar>(0x80 + rng() % 0x80);
                break;
            case 3:
                u = static_cast<jchar>(0xFF00 + rng() % 0x100);
                break;  // low byte alone misleads
            default:
                u = static_cast<jchar>(0x20 + rng() % 0x5F);
                break;  // printable ASCII
        }
    }
    return units;
}

std::vector<char> RandomBytes(std::mt19937 &rng, std::size_t n) {
    std::vector<char> bytes(n);
    for (auto &b : bytes) {
        switch (rng() % 4) {
            case 0:
                b = static_cast<char>(rng());
                break;
            case 1:
                b = static_cast<char>(0x80 + rng() % 0x20);
                break;  // windows-1252 table
            default:
                b = static_cast<char>(0x20 + rng() % 0x5F);
                break;
        }
    }
    return bytes;
}

// Lengths 0..100, then around every multiple of the vector widths up to 260.
std::vector<std::size_t> Lengths() {
    std::vector<std::size_t> out;
    for (std::size_t n = 0; n <= 100; ++n) out.push_back(n);
    for (std::size_t w = 128; w <= 256; w += 16) {
        for (std::size_t n = w - 2; n <= w + 2; ++n) out.push_back(n);
    }
    return out;
}

class CharMapsPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        paths_ = VectorPaths();
        if (paths_.empty()) GTEST_SKIP() << "no vector path on this processor";
    }
    std::vector<const CharMapPath *> paths_;
};

TEST_F(CharMapsPathsTest, EveryUnitAndEveryByteMapsAsInTheScalarPath) {
    std::vector<jchar> units(0x10000 + 31);
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<jchar>(i);
    std::vector<char> bytes(0x100 * 2 + 31);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    for (const CharMapPath *path : paths_) {
        SCOPED_TRACE(path->name);
        for (std::size_t start : {0, 1, 7, 31}) {
            for (const auto &m : Narrowings) {
                SCOPED_TRACE(m.name);
                ExpectSame(ScalarCharMaps.*m.fn, path->*m.fn, units, start, 0x10000);
            }
            for (const auto &m : Widenings) {
                SCOPED_TRACE(m.name);
                ExpectSame(ScalarCharMaps.*m.fn, path->*m.fn, bytes, start, 0x200);
            }
        }
    }
}

TEST_F(CharMapsPathsTest, RandomInputsOfEveryLengthAndAlignmentMapAsInTheScalarPath) {
    std::mt19937 rng(20240611);
    for (const CharMapPath *path : paths_) {
        SCOPED_TRACE(path->name);
        for (std::size_t n : Lengths()) {
            for (std::size_t start = 0; start < 33; start += 3) {
                const auto units = RandomUnits(rng, start + n);
                const auto bytes = RandomBytes(rng, start + n);
                for (const auto &m : Narrowings) {
                    SCOPED_TRACE(m.name);
                    ExpectSame(ScalarCharMaps.*m.fn, path->*m.fn, units, start, n);
                }
                for (const auto &m : Widenings) {
                    SCOPED_TRACE(m.name);
                    ExpectSame(ScalarCharMaps.*m.fn, path->*m.fn, bytes, start, n);
                }
            }
        }
    }
}

// One unit the fast block check must catch, at every place of a block, in an
// input otherwise inside the range.
TEST_F(CharMapsPathsTest, ASingleOutOfRangeUnitAnywhereInABlockIsMapped) {
    for (const CharMapPath *path : paths_) {
        SCOPED_TRACE(path->name);
        for (std::size_t n : {16, 32, 47, 64, 65}) {
            for (std::size_t at = 0; at < n; ++at) {
                for (jchar odd : {jchar{0x80}, jchar{0x100}, jchar{0x20AC}, jchar{0x8000}}) {
                    std::vector<jchar> units(n, 'a');
                    units[at] = odd;
                    std::vector<char> bytes(n, 'a');
                    bytes[at] = static_cast<char>(odd == 0x100 ? 0x9F : odd & 0xFF);
                    for (const auto &m : Narrowings) {
                        SCOPED_TRACE(m.name);
                        ExpectSame(ScalarCharMaps.*m.fn, path->*m.fn, units, 0, n);
                    }
                    for (const auto &m : Widenings) {
                        SCOPED_TRACE(m.name);
                        ExpectSame(ScalarCharMaps.*m.fn, path->*m.fn, bytes, 0, n);
                    }
                }
            }
        }
    }
}

// The public functions, through whichever path this processor chose.
TEST(CharMapsDispatchTest, PublicFunctionsMapAsTheScalarPath) {
    std::mt19937 rng(7);
    const auto units = RandomUnits(rng, 1000);
    const auto bytes = RandomBytes(rng, 1000);
    const NarrowFn narrow[] = {NarrowLatin1, NarrowAscii, NarrowWindows1252};
    const WidenFn widen[] = {WidenLatin1, WidenAscii, WidenWindows1252};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(Narrowings[i].name);
        ExpectSame(ScalarCharMaps.*Narrowings[i].fn, narrow[i], units, 3, 997);
        ExpectSame(ScalarCharMaps.*Widenings[i].fn, widen[i], bytes, 3, 997);
    }
}

}  // namespace
}  // namespace morvant::jnu
