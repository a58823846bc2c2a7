package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.function.IntSupplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

class EngineLoadingTest {
    static final int OBJ = 7;
    static final List<String> ENGINES = List.of(EngineProbe.RECORDING, EngineProbe.NO_INDEX, EngineProbe.ALT);

    @TempDir static Path dir;

    @BeforeAll
    static void load() {
        MorvantLibraries.load();
    }

    @BeforeEach
    void resetEngines() {
        for (String engine : ENGINES) EngineProbe.reset(engine);
    }

    /** Every engine native but VLC_LoadLibrary; the string-taking ones get null arguments. */
    static Stream<Arguments> everyNative() {
        return Stream.concat(
            ForwardingTest.natives().map(a -> Arguments.of(a.get()[0], a.get()[1])),
            Stream.of(
                Arguments.of("VLC_Init", (IntSupplier) () -> Morvant.VLC_Init(OBJ, 3, null)),
                Arguments.of("VLC_AddTarget",
                    (IntSupplier) () -> Morvant.VLC_AddTarget(OBJ, null, null, 2, 0, -1)),
                Arguments.of("VLC_VariableSet", (IntSupplier) () -> Morvant.VLC_VariableSet(OBJ, null, 1)),
                Arguments.of("VLC_VariableGet", (IntSupplier) () -> Morvant.VLC_VariableGet(OBJ, null)),
                Arguments.of("VLC_VariableSetString",
                    (IntSupplier) () -> Morvant.VLC_VariableSetString(OBJ, null, null))));
    }

    /** With no engine loaded, every native answers -1 and no engine hears of it. */
    static void assertNotLoaded() {
        everyNative().forEach(a -> assertEquals(-1, ((IntSupplier) a.get()[1]).getAsInt(), (String) a.get()[0]));
        for (String engine : ENGINES) assertEquals("", EngineProbe.log(engine), engine);
    }

    static Stream<String> unloadablePaths() throws IOException {
        Path text = Files.writeString(dir.resolve("engine.so"), "not a library\n");
        return Stream.of("", dir.toString(), text.toString(), dir.resolve("missing.so").toString());
    }

    @ParameterizedTest
    @MethodSource("unloadablePaths")
    void failedLoadAfterAGoodOneLeavesTheBridgeNotLoaded(String path) {
        assertEquals(1, Morvant.VLC_LoadLibrary(EngineProbe.RECORDING));
        assertEquals(0, Morvant.VLC_LoadLibrary(path));
        assertNotLoaded();
        assertEquals(1, Morvant.VLC_LoadLibrary(EngineProbe.RECORDING));
        assertEquals(100, Morvant.VLC_Create());
    }

    @Test
    void nullPathThrowsAndLeavesTheBridgeNotLoaded() {
        assertEquals(1, Morvant.VLC_LoadLibrary(EngineProbe.RECORDING));
        assertThrows(NullPointerException.class, () -> Morvant.VLC_LoadLibrary(null));
        assertNotLoaded();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("org.tessaline.morvant.tests.ForwardingTest#natives")
    void aNewlyLoadedEngineAnswersTheVeryNextCall(String entry, IntSupplier call, String line, int result) {
        assertEquals(1, Morvant.VLC_LoadLibrary(EngineProbe.RECORDING));
        assertEquals(result, call.getAsInt());
        assertEquals(1, Morvant.VLC_LoadLibrary(EngineProbe.ALT));
        assertEquals(result + 100, call.getAsInt());
        assertEquals(line + "\n", EngineProbe.log(EngineProbe.RECORDING));
        assertEquals(line + "\n", EngineProbe.log(EngineProbe.ALT));
        assertEquals(1, Morvant.VLC_LoadLibrary(EngineProbe.RECORDING));
        assertEquals(result, call.getAsInt());
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("org.tessaline.morvant.tests.ForwardingTest#natives")
    void aMissingEntryPointFailsThatNativeAlone(String entry, IntSupplier call, String line, int result) {
        assertEquals(1, Morvant.VLC_LoadLibrary(EngineProbe.NO_INDEX));
        boolean missing = entry.equals("VLC_PlaylistIndex");
        assertEquals(missing ? -1 : result, call.getAsInt());
        assertEquals(missing ? "" : line + "\n", EngineProbe.log(EngineProbe.NO_INDEX));
    }
}
