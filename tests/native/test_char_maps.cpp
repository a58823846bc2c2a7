// The UTF-16 to byte narrowings of the three natively converted encodings,
// over every UTF-16 unit.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdio>
#include <string>
#include <vector>

#include "char_maps.h"

namespace morvant::jnu {
namespace {

// The published windows-1252 code page at 0x80..0x9F; 0 where it defines no
// character.
constexpr jchar Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The index is the UTF-16 unit and the value its byte: out[0xE9] is 0xE9, while out[0x20AC] keeps
// the '?' that fills the table at first.
std::vector<unsigned char> ExpectedLatin1() {
    std::vector<unsigned char> out(0x10000, '?');
    for (unsigned u = 0; u < 0x100; ++u) out[u] = static_cast<unsigned char>(u);
    return out;
}

// Like ExpectedLatin1 but ending at 0x80: U+007F keeps its value and U+0080 is '?'.
std::vector<unsigned char> ExpectedAscii() {
    std::vector<unsigned char> out(0x10000, '?');
    for (unsigned u = 0; u < 0x80; ++u) out[u] = static_cast<unsigned char>(u);
    return out;
}

// U+0080..U+009F pass through as bytes; the 27 code-page characters above
// U+00FF take their byte.
std::vector<unsigned char> ExpectedWindows1252() {
    std::vector<unsigned char> out = ExpectedLatin1();
    int extras = 0;
    for (unsigned b = 0; b < 32; ++b) {
        // A zero entry must be skipped, or it would overwrite the byte expected for U+0000.
        if (Windows1252High[b] == 0) continue;
        // Entry 0 makes U+20AC expect 0x80, and entry 31 makes U+0178 expect 0x9F.
        out[Windows1252High[b]] = static_cast<unsigned char>(0x80 + b);
        ++extras;
    }
    // 32 entries less the five zeros; a zero too many or too few in the table shows up here.
    EXPECT_EQ(extras, 27);
    return out;
}

std::vector<unsigned char> NarrowAll(void (*narrow)(const jchar *, std::size_t, char *) noexcept) {
    std::vector<jchar> units(0x10000);
    for (unsigned u = 0; u < units.size(); ++u) units[u] = static_cast<jchar>(u);
    // One byte more than the units need, holding a marker that a write past the end would change;
    // it is dropped from the result.
    std::vector<char> out(units.size() + 1, '\x55');
    narrow(units.data(), units.size(), out.data());
    EXPECT_EQ(out.back(), '\x55') << "wrote past the last unit";
    return std::vector<unsigned char>(out.begin(), out.end() - 1);
}

// Describes the first ten differences, one per line, as in "U+0080 gave 0x80, not 0x3F"; empty
// when there are none. got must be at least as long as want.
std::string Mismatches(const std::vector<unsigned char> &got,
                       const std::vector<unsigned char> &want) {
    std::string text;
    int shown = 0;
    for (std::size_t u = 0; u < want.size() && shown < 10; ++u) {
        if (got[u] == want[u]) continue;
        char line[64];
        std::snprintf(line, sizeof line, "U+%04zX gave 0x%02X, not 0x%02X\n", u, got[u], want[u]);
        text += line;
        ++shown;
    }
    return text;
}

struct Narrowing {
    const char *name;
    void (*narrow)(const jchar *, std::size_t, char *) noexcept;
    // A function and not a finished table, so that the EXPECT_EQ in ExpectedWindows1252 runs
    // inside a test.
    std::vector<unsigned char> (*expected)();
};

const Narrowing Narrowings[] = {
    {"latin1", NarrowLatin1, ExpectedLatin1},
    {"ascii", NarrowAscii, ExpectedAscii},
    {"windows1252", NarrowWindows1252, ExpectedWindows1252},
};

TEST(CharMapsTest, EveryUnitNarrowsToItsByteOrQuestionMark) {
    for (const auto &n : Narrowings) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(Mismatches(NarrowAll(n.narrow), n.expected()), "");
    }
}

TEST(CharMapsTest, EachUnitOfASurrogatePairBecomesOneQuestionMark) {
    // The pair D83D DE00 is one character but two units, so five units give five bytes.
    const jchar units[] = {'a', 0xD83D, 0xDE00, 'b', 0xFFFD};
    for (const auto &n : Narrowings) {
        SCOPED_TRACE(n.name);
        char out[5];
        n.narrow(units, 5, out);
        // out has no terminating NUL, hence the explicit length.
        EXPECT_EQ(std::string(out, 5), "a??b?");
    }
}

}  // namespace
}  // namespace morvant::jnu
