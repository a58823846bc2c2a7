package org.tessaline.morvant.reliability;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import java.util.function.IntSupplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.tests.EngineProbe;
import org.tessaline.morvant.tests.MorvantLibraries;

/**
 * Engines that misbehave or cannot be loaded. Directories, files that are no
 * library and missing paths are covered with the loading tests; these are the
 * libraries that exist but fail in other ways.
 */
class EngineFaultTest {
    static final String RECORDING = EngineProbe.RECORDING;

    @BeforeAll
    static void load() {
        MorvantLibraries.load();
    }

    /** Every engine native with harmless arguments, and its entry point. */
    static List<Arguments> natives() {
        String[] none = new String[0];
        return List.of(
            Arguments.of("VLC_Create", (IntSupplier) Morvant::VLC_Create),
            Arguments.of("VLC_Init", (IntSupplier) () -> Morvant.VLC_Init(1, 0, none)),
            Arguments.of("VLC_AddTarget", (IntSupplier) () -> Morvant.VLC_AddTarget(1, "t", none, 0, 0, 0)),
            Arguments.of("VLC_Play", (IntSupplier) () -> Morvant.VLC_Play(1)),
            Arguments.of("VLC_Pause", (IntSupplier) () -> Morvant.VLC_Pause(1)),
            Arguments.of("VLC_Stop", (IntSupplier) () -> Morvant.VLC_Stop(1)),
            Arguments.of("VLC_IsPlaying", (IntSupplier) () -> Morvant.VLC_IsPlaying(1)),
            Arguments.of("VLC_PlaylistClear", (IntSupplier) () -> Morvant.VLC_PlaylistClear(1)),
            Arguments.of("VLC_PlaylistNext", (IntSupplier) () -> Morvant.VLC_PlaylistNext(1)),
            Arguments.of("VLC_PlaylistPrev", (IntSupplier) () -> Morvant.VLC_PlaylistPrev(1)),
            Arguments.of("VLC_PlaylistNumberOfItems", (IntSupplier) () -> Morvant.VLC_PlaylistNumberOfItems(1)),
            Arguments.of("VLC_PlaylistIndex", (IntSupplier) () -> Morvant.VLC_PlaylistIndex(1)),
            Arguments.of("VLC_VolumeGet", (IntSupplier) () -> Morvant.VLC_VolumeGet(1)),
            Arguments.of("VLC_VolumeSet", (IntSupplier) () -> Morvant.VLC_VolumeSet(1, 2)),
            Arguments.of("VLC_VolumeMute", (IntSupplier) () -> Morvant.VLC_VolumeMute(1)),
            Arguments.of("VLC_PositionSet", (IntSupplier) () -> Morvant.VLC_PositionSet(1, 2)),
            Arguments.of("VLC_TimeGet", (IntSupplier) () -> Morvant.VLC_TimeGet(1)),
            Arguments.of("VLC_LengthGet", (IntSupplier) () -> Morvant.VLC_LengthGet(1)),
            Arguments.of("VLC_VariableSet", (IntSupplier) () -> Morvant.VLC_VariableSet(1, "n", 2)),
            Arguments.of("VLC_VariableSetString", (IntSupplier) () -> Morvant.VLC_VariableSetString(1, "n", "v")),
            Arguments.of("VLC_CleanUp", (IntSupplier) () -> Morvant.VLC_CleanUp(1)),
            Arguments.of("VLC_Destroy", (IntSupplier) () -> Morvant.VLC_Destroy(1)));
    }

    static final int[] ANY_VALUE = {-1, 0, 1, -2, Integer.MIN_VALUE, Integer.MAX_VALUE, 0x7F800001};

    static Stream<Arguments> everyValue() {
        return natives().stream().flatMap(a -> java.util.Arrays.stream(ANY_VALUE)
            .mapToObj(v -> Arguments.of(a.get()[0], a.get()[1], v)));
    }

    /** Whatever an entry point answers reaches the Java side unchanged. */
    @ParameterizedTest(name = "{0} answers {2}")
    @MethodSource("everyValue")
    void anyEngineResultPassesUnchanged(String entry, IntSupplier call, int value) {
        assertEquals(1, Morvant.VLC_LoadLibrary(RECORDING));
        EngineProbe.reset(RECORDING);
        // VLC_VariableSetString reaches the engine through VLC_VariableSet.
        String entryPoint = entry.equals("VLC_VariableSetString") ? "VLC_VariableSet" : entry;
        EngineProbe.setResult(RECORDING, entryPoint, value);
        assertEquals(value, call.getAsInt());
    }

    /** Each native with each library that has no entry point of its own. */
    static Stream<Arguments> withoutEntryPoints() {
        return Stream.of("morvant.engine.noentries", "morvant.engine.borrowsentries")
            .flatMap(engine -> natives().stream().map(a -> Arguments.of(engine, a.get()[0], a.get()[1])));
    }

    /**
     * A library without any of the entry points loads; every native answers -1. So it does when
     * the library links one that has them all (the recording engine): an entry point counts only
     * when the engine's own object defines it, as on Windows, and the linked engine hears nothing.
     */
    @ParameterizedTest(name = "{0}: {1}")
    @MethodSource("withoutEntryPoints")
    void libraryWithoutEntryPointsAnswersMinusOne(String engine, String entry, IntSupplier call) {
        assertEquals(1, Morvant.VLC_LoadLibrary(MorvantLibraries.path(engine)));
        EngineProbe.reset(RECORDING);
        assertEquals(-1, call.getAsInt());
        assertEquals(-1, Morvant.VLC_VariableGet(1, "n"));
        assertEquals("", EngineProbe.log(RECORDING));
    }

    static Stream<Arguments> unloadable() {
        return Stream.of(
            Arguments.of("missing dependency", MorvantLibraries.path("morvant.engine.missingdependency")),
            Arguments.of("undefined symbol", MorvantLibraries.path("morvant.engine.undefinedsymbol")));
    }

    /** A library that the loader refuses: 0, and the bridge is not loaded. */
    @ParameterizedTest(name = "{0}")
    @MethodSource("unloadable")
    void unloadableLibraryGivesZeroAndLeavesTheBridgeNotLoaded(String name, String path) {
        assertEquals(1, Morvant.VLC_LoadLibrary(RECORDING));
        assertEquals(0, Morvant.VLC_LoadLibrary(path));
        natives().forEach(a -> assertEquals(-1, ((IntSupplier) a.get()[1]).getAsInt(), (String) a.get()[0]));
        assertEquals(-1, Morvant.VLC_VariableGet(1, "n"));
        assertEquals(1, Morvant.VLC_LoadLibrary(RECORDING));
        assertEquals(100, Morvant.VLC_Create());
    }
}
