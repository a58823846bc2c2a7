package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * The same text reaches the engine in two encodings: targets and target options in modified
 * UTF-8, start-up options and variables as platform strings. One JVM per platform encoding.
 */
final class EngineStringEncodingTests {
    private EngineStringEncodingTests() {}

    static final String ENGINE = EngineProbe.RECORDING;
    /** U+00E9, and a U+0000 between two letters. */
    static final String E_ACUTE = "\u00E9";
    static final String WITH_NUL = "a\u0000b";
    /** Modified UTF-8 of the two. */
    static final String UTF_E_ACUTE = "C3A9";
    static final String UTF_WITH_NUL = "61C08062";

    abstract static class ModeTest {
        /** The platform string of U+00E9, as hex bytes. */
        abstract String platformEAcute();

        @BeforeAll
        static void load() {
            MorvantLibraries.load();
        }

        @BeforeEach
        void loadRecordingEngine() {
            assertEquals(1, Morvant.VLC_LoadLibrary(ENGINE));
            EngineProbe.reset(ENGINE);
        }

        @Test
        void targetAndTargetOptionsInModifiedUtf8() {
            Morvant.VLC_AddTarget(7, E_ACUTE + WITH_NUL, new String[] {E_ACUTE, WITH_NUL}, 2, 0, 0);
            assertEquals("VLC_AddTarget 7 " + UTF_E_ACUTE + UTF_WITH_NUL + " [2] " + UTF_E_ACUTE + " "
                + UTF_WITH_NUL + " 2 0 0\n", EngineProbe.log(ENGINE));
        }

        /** A U+0000 is a zero byte in a platform string: the engine reads up to it. */
        @Test
        void startUpOptionsAsPlatformStrings() {
            Morvant.VLC_Init(7, 2, new String[] {E_ACUTE, WITH_NUL});
            assertEquals("VLC_Init 7 2 [2] " + platformEAcute() + " 61\n", EngineProbe.log(ENGINE));
        }

        @Test
        void variableNamesAndStringsAsPlatformStrings() {
            String e = platformEAcute();
            Morvant.VLC_VariableSet(7, E_ACUTE, 1);
            Morvant.VLC_VariableGet(7, "x" + E_ACUTE);
            EngineProbe.setStringValues(ENGINE, true);
            Morvant.VLC_VariableSetString(7, E_ACUTE, "x" + E_ACUTE);
            Morvant.VLC_VariableSetString(7, "n", WITH_NUL);
            assertEquals("VLC_VariableSet 7 " + e + " 0100000000000000\n"
                + "VLC_VariableGet 7 78" + e + " 0000000000000000\n"
                + "VLC_VariableSet 7 " + e + " *78" + e + "\n"
                + "VLC_VariableSet 7 6E *61\n", EngineProbe.log(ENGINE));
        }
    }

    @Tag("mode") @Tag("latin1")
    static class Latin1Test extends ModeTest {
        @Override String platformEAcute() { return "E9"; }
    }

    @Tag("mode") @Tag("unset")
    static class UnsetTest extends ModeTest {
        @Override String platformEAcute() { return "E9"; }
    }

    @Tag("mode") @Tag("ascii")
    static class AsciiTest extends ModeTest {
        @Override String platformEAcute() { return "3F"; }
    }

    @Tag("mode") @Tag("cp1252")
    static class Cp1252Test extends ModeTest {
        @Override String platformEAcute() { return "E9"; }
    }

    @Tag("mode") @Tag("utf16le")
    static class Utf16leTest extends ModeTest {
        @Override String platformEAcute() { return "E9"; }
    }

    @Tag("mode") @Tag("general")
    static class GeneralTest extends ModeTest {
        @Override String platformEAcute() { return "C3A9"; }
    }
}
