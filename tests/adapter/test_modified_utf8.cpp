// The adapter's modified-UTF-8 to UTF-8 conversion of targets and target options.
#include "modified_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using morvant::adapter::ModifiedUtf8ToUtf8;

// Checks the converter with tables of byte strings and with a sweep over every code point above
// U+FFFF. A table row goes through Convert, which tests the returned flag and hands back the
// output for comparison with out, while what labels a failure. The refusal test uses only the
// flag, and the sweep calls the converter directly.
struct Case {
    const char *what;
    std::string in;
    std::string out;
};

std::string Convert(const std::string &in, bool expectOk = true) {
    // Starts non-empty so that a converter that appends to out, or leaves it alone for empty
    // input, fails the comparison.
    std::string out = "left over";
    EXPECT_EQ(expectOk, ModifiedUtf8ToUtf8(in.c_str(), out)) << in;
    return out;
}

TEST(ModifiedUtf8, ConvertsSurrogatePairsAndCopiesEverythingElse) {
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII", "/media/a.ogg", "/media/a.ogg"},
        {"two-byte", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"three-byte", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
        {"U+10000", "\xED\xA0\x80\xED\xB0\x80", "\xF0\x90\x80\x80"},
        {"U+1F600 inside text", "a\xED\xA0\xBD\xED\xB8\x80z", "a\xF0\x9F\x98\x80z"},
        {"U+10FFFF at the end", "x\xED\xAF\xBF\xED\xBF\xBF", "x\xF4\x8F\xBF\xBF"},
        {"two pairs in a row", "\xED\xA0\xBD\xED\xB8\x80\xED\xA0\xBD\xED\xB8\x81",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"},
        {"BMP characters next to the surrogate range", "\xED\x9F\xBF\xEE\x80\x80",
         "\xED\x9F\xBF\xEE\x80\x80"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.out, Convert(c.in)) << c.what;
}

// Input that the JVM never produces is copied byte for byte: never made into another character.
TEST(ModifiedUtf8, CopiesMalformedInputAsItStands) {
    // In all these rows out equals in, and Convert still expects true: malformed input is not
    // refused. C0 is refused only when 80 follows it, so C0 81 and a final C0 pass through.
    const Case cases[] = {
        {"lone high surrogate", "a\xED\xA0\xBDz", "a\xED\xA0\xBDz"},
        {"lone low surrogate", "a\xED\xB8\x80z", "a\xED\xB8\x80z"},
        {"low before high", "\xED\xB8\x80\xED\xA0\xBD", "\xED\xB8\x80\xED\xA0\xBD"},
        {"high, then a BMP character", "\xED\xA0\xBD\xE2\x82\xAC", "\xED\xA0\xBD\xE2\x82\xAC"},
        {"pair cut short", "\xED\xA0\xBD\xED\xB8", "\xED\xA0\xBD\xED\xB8"},
        {"pair with a non-continuation byte", "\xED\xA0\x41\xED\xB8\x80",
         "\xED\xA0\x41\xED\xB8\x80"},
        {"pair with a bad last byte", "\xED\xA0\xBD\xED\xB8\x41", "\xED\xA0\xBD\xED\xB8\x41"},
        {"C0 at the end", "ab\xC0", "ab\xC0"},
        {"C0 before another byte", "\xC0\x81", "\xC0\x81"},
        {"stray continuation bytes", "\x80\xBF", "\x80\xBF"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.out, Convert(c.in)) << c.what;
}

TEST(ModifiedUtf8, RefusesAnEmbeddedNul) {
    for (const char *in :
         {"\xC0\x80", "/media/a\xC0\x80.ogg", "a.ogg\xC0\x80", "\xED\xA0\xBD\xED\xB8\x80\xC0\x80"})
        Convert(in, false);
}

// Every supplementary character, from its UTF-16 pair in modified UTF-8 to its 4-byte sequence,
// against an encoder written from the code point.
TEST(ModifiedUtf8, EverySupplementaryCharacter) {
    // For example, unit D83D gives ED A0 BD: the top 4 bits, then 6, then 6.
    auto threeBytes = [](unsigned unit) {
        return std::string{static_cast<char>(0xE0 | (unit >> 12)),
                           static_cast<char>(0x80 | ((unit >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (unit & 0x3F))};
    };
    // Shared by all iterations, so each call must also replace the previous result.
    std::string out;
    int wrong = 0;
    for (unsigned cp = 0x10000; cp <= 0x10FFFF; ++cp) {
        // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten,
        // 0x200, give DE00. The expected bytes are F0 9F 98 80.
        unsigned high = 0xD800 + ((cp - 0x10000) >> 10);
        unsigned low = 0xDC00 + ((cp - 0x10000) & 0x3FF);
        std::string in = threeBytes(high) + threeBytes(low);
        std::string expected{
            static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        if (!ModifiedUtf8ToUtf8(in.c_str(), out) || out != expected) {
            // Prints the first five code points only, since a broken converter could fail on over
            // a million; wrong still counts them all.
            if (++wrong <= 5) ADD_FAILURE() << "U+" << std::hex << cp;
        }
    }
    EXPECT_EQ(0, wrong);
}

}  // namespace
