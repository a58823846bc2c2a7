package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.TestInstance;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Java-to-native conversion in each platform encoding, one JVM per encoding. */
final class EncodingModeTests {
    private EncodingModeTests() {}

    static byte[] bytes(int... values) {
        byte[] out = new byte[values.length];
        for (int i = 0; i < values.length; i++) out[i] = (byte) values[i];
        return out;
    }

    static Arguments c(String label, String s, int... expected) {
        return Arguments.of(label, s, bytes(expected));
    }

    /** Cases every native conversion shares: one byte per UTF-16 unit. */
    static Stream<Arguments> everyFastPath() {
        return Stream.of(
            c("empty", ""),
            c("ascii", "a/Z~", 'a', '/', 'Z', '~'),
            c("U+0000 alone", "\0", 0),
            c("U+0000 inside", "a\0b", 'a', 0, 'b'),
            c("supplementary", "\uD83D\uDE00", '?', '?'),
            c("U+007F", "\u007F", 0x7F));
    }

    static Stream<Arguments> latin1() {
        return Stream.concat(everyFastPath(), Stream.of(
            c("U+00E9", "\u00E9", 0xE9),
            c("U+20AC", "\u20AC", '?'),
            c("U+0080", "\u0080", 0x80),
            c("U+00FF", "\u00FF", 0xFF),
            c("U+0100", "\u0100", '?'),
            c("U+FFFD", "\uFFFD", '?')));
    }

    static Stream<Arguments> windows1252() {
        return Stream.concat(everyFastPath(), Stream.of(
            c("U+00E9", "\u00E9", 0xE9),
            c("U+20AC", "\u20AC", 0x80),
            c("U+0080", "\u0080", 0x80),
            c("U+0081", "\u0081", 0x81),
            c("U+009F", "\u009F", 0x9F),
            c("U+0152", "\u0152", 0x8C),
            c("U+201C", "\u201C", 0x93),
            c("U+2122", "\u2122", 0x99),
            c("U+0178", "\u0178", 0x9F),
            c("U+FFFD", "\uFFFD", '?'),
            c("U+0100", "\u0100", '?'),
            c("mixed", "\u20ACx\u00E9", 0x80, 'x', 0xE9)));
    }

    /** Each mode's table: label, Java string, bytes before the NUL. */
    @TestInstance(TestInstance.Lifecycle.PER_CLASS)
    abstract static class ModeTest {
        abstract Stream<Arguments> cases();

        @ParameterizedTest(name = "{0}")
        @MethodSource("cases")
        void converts(String label, String s, byte[] expected) {
            byte[] withNul = Arrays.copyOf(expected, expected.length + 1);
            assertArrayEquals(withNul, PlatformStrings.platformChars(s, withNul.length));
        }
    }

    @Tag("mode") @Tag("latin1")
    static class Latin1Test extends ModeTest {
        @Override Stream<Arguments> cases() { return latin1(); }
    }

    /** With no property, conversion runs as ISO-8859-1. */
    @Tag("mode") @Tag("unset")
    static class UnsetTest extends ModeTest {
        @Override Stream<Arguments> cases() { return latin1(); }
    }

    @Tag("mode") @Tag("ascii")
    static class AsciiTest extends ModeTest {
        @Override Stream<Arguments> cases() {
            return Stream.concat(everyFastPath(), Stream.of(
                c("U+00E9", "\u00E9", '?'),
                c("U+20AC", "\u20AC", '?'),
                c("U+0080", "\u0080", '?'),
                c("U+00FF", "\u00FF", '?')));
        }
    }

    @Tag("mode") @Tag("cp1252")
    static class Cp1252Test extends ModeTest {
        @Override Stream<Arguments> cases() { return windows1252(); }
    }

    /** "utf-16le" names the 8-bit windows-1252 conversion. */
    @Tag("mode") @Tag("utf16le")
    static class Utf16leTest extends ModeTest {
        @Override Stream<Arguments> cases() { return windows1252(); }
    }

    /** Any other name converts through Java's charset. */
    @Tag("mode") @Tag("general")
    static class GeneralTest extends ModeTest {
        @Override Stream<Arguments> cases() {
            return Stream.of(
                c("empty", ""),
                c("ascii", "a/Z~", 'a', '/', 'Z', '~'),
                c("U+0000 inside", "a\0b", 'a', 0, 'b'),
                c("U+00E9", "\u00E9", 0xC3, 0xA9),
                c("U+20AC", "\u20AC", 0xE2, 0x82, 0xAC),
                c("supplementary", "\uD83D\uDE00", 0xF0, 0x9F, 0x98, 0x80));
        }
    }
}
