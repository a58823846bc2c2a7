package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.ByteArrayOutputStream;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestInstance;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** Native-to-Java conversion in each platform encoding, one JVM per encoding. */
final class DecodeModeTests {
    private DecodeModeTests() {}

    static byte[] bytes(int... values) {
        byte[] out = new byte[values.length];
        for (int i = 0; i < values.length; i++) out[i] = (byte) values[i];
        return out;
    }

    static byte[] everyNonZeroByte() {
        byte[] out = new byte[255];
        for (int i = 0; i < out.length; i++) out[i] = (byte) (i + 1);
        return out;
    }

    static byte[] repeated(byte[] pattern, int length) {
        byte[] out = new byte[length];
        for (int i = 0; i < length; i++) out[i] = pattern[i % pattern.length];
        return out;
    }

    static String decode(byte[] b) {
        return DecodedStrings.newStringPlatform(b);
    }

    @TestInstance(TestInstance.Lifecycle.PER_CLASS)
    abstract static class ModeTest {
        /** Bytes that exercise this mode (no zero among them). */
        abstract byte[] sample();

        /** The string that the bytes should decode to. */
        abstract String expected(byte[] bytes);

        /** What encoding that string again should give. */
        abstract byte[] expectedRoundTrip(byte[] bytes);

        @Test
        void emptyGivesEmptyString() {
            assertEquals("", decode(new byte[0]));
            assertEquals("", DecodedStrings.newStringPlatformAlias(new byte[0]));
        }

        @Test
        void bytesAfterTheFirstZeroAreIgnored() {
            assertEquals("ab", decode(bytes('a', 'b', 0, 'c', 0xE9)));
            assertEquals("", decode(bytes(0, 'x')));
            byte[] longer = repeated(sample(), 600);
            longer[513] = 0;
            assertEquals(expected(java.util.Arrays.copyOf(longer, 513)), decode(longer));
        }

        /** Around the 512-byte stack buffer: the heap buffer decodes alike. */
        @ParameterizedTest(name = "{0} bytes")
        @ValueSource(ints = {1, 255, 511, 512, 513, 1026, 5000})
        void decodes(int length) {
            byte[] b = repeated(sample(), length);
            assertEquals(expected(b), decode(b));
            assertEquals(expected(b), DecodedStrings.newStringPlatformAlias(b));
        }

        @Test
        void roundTripGivesBackWhatTheEncodingCanHold() {
            byte[] b = sample();
            assertArrayEquals(expectedRoundTrip(b), DecodedStrings.roundTrip(b));
        }
    }

    /** The fast paths: one unit per byte. */
    abstract static class FastModeTest extends ModeTest {
        abstract char unit(int b);

        abstract int encodedAgain(int b);

        @Override byte[] sample() { return everyNonZeroByte(); }

        @Override String expected(byte[] bytes) {
            StringBuilder s = new StringBuilder();
            for (byte b : bytes) s.append(unit(b & 0xFF));
            return s.toString();
        }

        @Override byte[] expectedRoundTrip(byte[] bytes) {
            byte[] out = new byte[bytes.length];
            for (int i = 0; i < bytes.length; i++) out[i] = (byte) encodedAgain(bytes[i] & 0xFF);
            return out;
        }
    }

    abstract static class Latin1ModeTest extends FastModeTest {
        @Override char unit(int b) { return (char) b; }
        @Override int encodedAgain(int b) { return b; }

        @Test
        void highBytesAreTheirOwnUnits() {
            assertEquals("\u00E9\u0080\u00FF", decode(bytes(0xE9, 0x80, 0xFF)));
        }
    }

    @Tag("mode") @Tag("latin1")
    static class Latin1Test extends Latin1ModeTest {}

    /** With no property every call detects again and decodes as ISO-8859-1. */
    @Tag("mode") @Tag("unset")
    static class UnsetTest extends Latin1ModeTest {}

    @Tag("mode") @Tag("ascii")
    static class AsciiTest extends FastModeTest {
        @Override char unit(int b) { return b < 0x80 ? (char) b : '?'; }
        @Override int encodedAgain(int b) { return b < 0x80 ? b : '?'; }

        @Test
        void bytesAbove7FAreQuestionMarks() {
            assertEquals("\u007F???", decode(bytes(0x7F, 0x80, 0xE9, 0xFF)));
        }
    }

    abstract static class Windows1252ModeTest extends FastModeTest {
        static final Charset WINDOWS_1252 = Charset.forName("windows-1252");
        static final int[] UNDEFINED = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

        static boolean undefined(int b) {
            for (int u : UNDEFINED) if (u == b) return true;
            return false;
        }

        /** Java's own windows-1252 decoder, which gives U+FFFD for the undefined bytes. */
        @Override char unit(int b) {
            return new String(bytes(b), WINDOWS_1252).charAt(0);
        }

        @Override int encodedAgain(int b) { return undefined(b) ? '?' : b; }

        @Test
        void codePageEntries() {
            assertEquals("\u20AC\u0160\u2122\u0178\u201A\u0152",
                decode(bytes(0x80, 0x8A, 0x99, 0x9F, 0x82, 0x8C)));
        }

        @Test
        void undefinedBytesGiveReplacementCharacter() {
            for (int b : UNDEFINED) assertEquals("\uFFFD", decode(bytes(b)), Integer.toHexString(b));
        }

        @Test
        void bytesA0ToFFAreTheirOwnUnits() {
            for (int b = 0xA0; b <= 0xFF; b++) {
                assertEquals(String.valueOf((char) b), decode(bytes(b)), Integer.toHexString(b));
            }
        }
    }

    @Tag("mode") @Tag("cp1252")
    static class Cp1252Test extends Windows1252ModeTest {}

    /** "utf-16le" names the 8-bit windows-1252 conversion. */
    @Tag("mode") @Tag("utf16le")
    static class Utf16leTest extends Windows1252ModeTest {}

    /** Any other name decodes through Java's charset; this JVM runs with UTF-8. */
    @Tag("mode") @Tag("general")
    static class GeneralTest extends ModeTest {
        @Override byte[] sample() {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            out.writeBytes("a\u00E9\u20AC\uD83D\uDE00~".getBytes(StandardCharsets.UTF_8));
            out.write(0xFF);  // invalid: the charset's replacement
            return out.toByteArray();
        }

        @Override String expected(byte[] bytes) { return new String(bytes, StandardCharsets.UTF_8); }

        @Override byte[] expectedRoundTrip(byte[] bytes) {
            return expected(bytes).getBytes(StandardCharsets.UTF_8);
        }

        @Test
        void multiByteSequences() {
            assertEquals("\u00E9\u20AC\uD83D\uDE00",
                decode(bytes(0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80)));
        }

        @Test
        void validUtf8RoundTripsUnchanged() {
            byte[] b = "x\u00E9\u20AC\uD83D\uDE00".getBytes(StandardCharsets.UTF_8);
            assertArrayEquals(b, DecodedStrings.roundTrip(b));
        }
    }
}
