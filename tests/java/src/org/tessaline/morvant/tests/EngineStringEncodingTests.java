package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * The same text reaches the engine in two encodings: targets and target options in modified
 * UTF-8, start-up options, variables and the engine's path as platform strings. One JVM per
 * platform encoding.
 */
final class EngineStringEncodingTests {
    private EngineStringEncodingTests() {}

    /** U+00E9, and a U+0000 between two letters. */
    static final String E_ACUTE = "\u00E9";
    static final String WITH_NUL = "a\u0000b";
    /** Modified UTF-8 of the two. */
    static final String UTF_E_ACUTE = "C3A9";
    static final String UTF_WITH_NUL = "61C08062";

    abstract static class ModeTest extends RecordingEngineTest {
        /** The platform string of U+00E9, as hex bytes. */
        abstract String platformEAcute();

        /** Texts the platform encoding cannot hold: each would reach the loader as '?'s. */
        abstract List<String> unmappable();

        @Test
        void targetAndTargetOptionsInModifiedUtf8() {
            Morvant.VLC_AddTarget(7, E_ACUTE + WITH_NUL, new String[] {E_ACUTE, WITH_NUL}, 2, 0, 0);
            assertEquals("VLC_AddTarget 7 " + UTF_E_ACUTE + UTF_WITH_NUL + " [2] " + UTF_E_ACUTE + " "
                + UTF_WITH_NUL + " 2 0 0\n", log());
        }

        /** A U+0000 is a zero byte in a platform string: the engine reads up to it. */
        @Test
        void startUpOptionsAsPlatformStrings() {
            Morvant.VLC_Init(7, 2, new String[] {E_ACUTE, WITH_NUL});
            assertEquals("VLC_Init 7 2 [2] " + platformEAcute() + " 61\n", log());
        }

        @Test
        void variableNamesAndStringsAsPlatformStrings() {
            String e = platformEAcute();
            Morvant.VLC_VariableSet(7, E_ACUTE, 1);
            Morvant.VLC_VariableGet(7, "x" + E_ACUTE);
            EngineProbe.setStringValues(ENGINE, true);
            Morvant.VLC_VariableSetString(7, E_ACUTE, "x" + E_ACUTE);
            Morvant.VLC_VariableSetString(7, "n", WITH_NUL);
            assertEquals("VLC_VariableSet 7 " + e + " " + MachineBytes.hex(1) + "00000000\n"
                + "VLC_VariableGet 7 78" + e + " 0000000000000000\n"
                + "VLC_VariableSet 7 " + e + " *78" + e + "\n"
                + "VLC_VariableSet 7 6E *61\n", log());
        }

        /**
         * '?' is a legal file-name character: a path with a character the encoding cannot hold
         * must not load the library whose name has a '?' in its place, and leaves the bridge
         * not loaded.
         */
        @Test
        void pathsTheEncodingCannotHoldLoadNothing(@TempDir Path dir) throws IOException {
            for (String name : List.of("lib?.so", "lib??.so")) Files.copy(Path.of(ENGINE), dir.resolve(name));
            for (String text : unmappable()) {
                assertEquals(1, Morvant.VLC_LoadLibrary(dir + "/lib?.so"), text);
                assertEquals(100, Morvant.VLC_Create(), text);
                assertEquals(0, Morvant.VLC_LoadLibrary(dir + "/lib" + text + ".so"), text);
                assertEquals(-1, Morvant.VLC_Create(), text);
            }
        }
    }

    /** Beyond U+00FF, surrogates alone and in pairs. */
    static final List<String> NOT_LATIN1 = List.of("\u0100", "\u4E2D", "\uFFFD", "\uD800", "\uDFFF", "\uD83D\uDE00");

    @Tag("mode") @Tag("latin1")
    static class Latin1Test extends ModeTest {
        @Override String platformEAcute() { return "E9"; }
        @Override List<String> unmappable() { return NOT_LATIN1; }
    }

    @Tag("mode") @Tag("unset")
    static class UnsetTest extends ModeTest {
        @Override String platformEAcute() { return "E9"; }
        @Override List<String> unmappable() { return NOT_LATIN1; }
    }

    @Tag("mode") @Tag("ascii")
    static class AsciiTest extends ModeTest {
        @Override String platformEAcute() { return "3F"; }
        @Override List<String> unmappable() { return List.of("\u0080", "\u00E9", "\u00FF", "\u4E2D", "\uD800", "\uD83D\uDE00"); }
    }

    @Tag("mode") @Tag("cp1252")
    static class Cp1252Test extends ModeTest {
        @Override String platformEAcute() { return "E9"; }
        @Override List<String> unmappable() { return NOT_LATIN1; }
    }

    @Tag("mode") @Tag("utf16le")
    static class Utf16leTest extends ModeTest {
        @Override String platformEAcute() { return "E9"; }
        @Override List<String> unmappable() { return NOT_LATIN1; }
    }

    @Tag("mode") @Tag("general")
    static class GeneralTest extends ModeTest {
        @Override String platformEAcute() { return "C3A9"; }
        @Override List<String> unmappable() { return List.of("\uD800", "\uDFFF", "\uDC00\uD800"); }
    }
}
