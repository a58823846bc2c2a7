package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import java.util.function.IntSupplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;
import org.junit.jupiter.api.function.Executable;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/** The natives that hand strings to the engine, with ASCII text (any encoding). */
class EngineStringsTest extends RecordingEngineTest {
    @Test
    void countAndTrailingIntsPassUnchanged() {
        EngineProbe.setSlots(ENGINE, 3);
        String[] options = {"a", "b", "c"};
        assertEquals(118, Morvant.VLC_Init(OBJ, 1, options));
        assertEquals(119, Morvant.VLC_AddTarget(OBJ, "t", options, 1, -2, Integer.MAX_VALUE));
        assertEquals(119, Morvant.VLC_AddTarget(OBJ, "t", options, Integer.MIN_VALUE, 0, 5));
        assertEquals("VLC_Init 7 1 [3] 61 62 63\n"
            + "VLC_AddTarget 7 74 [3] 61 62 63 1 -2 2147483647\n"
            + "VLC_AddTarget 7 74 [3] 61 62 63 -2147483648 0 5\n", log());
    }

    /** The engine reads as many slots as the count says: never more than there are. */
    @Test
    void countBeyondTheArrayIsRefusedBeforeTheEngineIsCalled() {
        String[] options = {"a", "b", "c"};
        IllegalArgumentException init = assertThrows(IllegalArgumentException.class,
            () -> Morvant.VLC_Init(OBJ, 4, options));
        assertEquals("count exceeds the number of options", init.getMessage());
        IllegalArgumentException add = assertThrows(IllegalArgumentException.class,
            () -> Morvant.VLC_AddTarget(OBJ, "t", options, 4, 0, 0));
        assertEquals("optionCount exceeds the number of options", add.getMessage());
        assertEquals("", log());
        assertEquals(118, Morvant.VLC_Init(OBJ, 3, options));
        assertEquals(119, Morvant.VLC_AddTarget(OBJ, "t", options, 3, 0, 0));
    }

    @Test
    void nullElementsGiveNullSlotsAndLaterElementsAreStillConverted() {
        String[] options = {null, "b", null, "d"};
        assertEquals(118, Morvant.VLC_Init(OBJ, 4, options));
        assertEquals(119, Morvant.VLC_AddTarget(OBJ, "t", options, 4, 0, 0));
        assertEquals("VLC_Init 7 4 [4] NULL 62 NULL 64\n"
            + "VLC_AddTarget 7 74 [4] NULL 62 NULL 64 4 0 0\n", log());
    }

    @Test
    void emptyArraysGiveAVectorOfNoSlots() {
        assertEquals(118, Morvant.VLC_Init(OBJ, 0, new String[0]));
        assertEquals(119, Morvant.VLC_AddTarget(OBJ, "", new String[0], 0, 0, 0));
        assertEquals("VLC_Init 7 0 [0]\nVLC_AddTarget 7 \"\" [0] 0 0 0\n", log());
    }

    /** More elements than the JVM's default local reference capacity; -Xcheck:jni watches. */
    @Test
    void longArraysConvertWithinTheLocalReferenceCapacity() {
        String[] options = new String[300];
        Arrays.fill(options, "o");
        EngineProbe.setSlots(ENGINE, 0);
        assertEquals(118, Morvant.VLC_Init(OBJ, 300, options));
        assertEquals(119, Morvant.VLC_AddTarget(OBJ, "t", options, 300, 0, 0));
        assertEquals("VLC_Init 7 300 [0]\nVLC_AddTarget 7 74 [0] 300 0 0\n", log());
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(ints = {-1, 0, 1, 0x12345678, Integer.MIN_VALUE, Integer.MAX_VALUE})
    void intVariableFillsTheFirstFourBytesAndZeroesTheRest(int value) {
        assertEquals(120, Morvant.VLC_VariableSet(OBJ, "v", value));
        assertEquals("VLC_VariableSet 7 76 " + MachineBytes.hex(value) + "00000000\n", log());
    }

    /** On a 32-bit target the address fills bytes 0 to 3; the engine shows other bytes not zero. */
    @Test
    void stringVariableIsSetThroughVariableSet() {
        EngineProbe.setStringValues(ENGINE, true);
        assertEquals(120, Morvant.VLC_VariableSetString(OBJ, "n", "value"));
        assertEquals(120, Morvant.VLC_VariableSetString(OBJ, "e", ""));
        assertEquals("VLC_VariableSet 7 6E *76616C7565\nVLC_VariableSet 7 65 *\"\"\n", log());
    }

    @Test
    void variableGetReturnsWhatTheEngineStoredAndDropsItsResult() {
        EngineProbe.setResult(ENGINE, "VLC_VariableGet", 99);
        assertEquals(0, Morvant.VLC_VariableGet(OBJ, "v"));
        for (int stored : new int[] {42, -1, Integer.MIN_VALUE}) {
            EngineProbe.storeOnGet(ENGINE, true, stored);
            assertEquals(stored, Morvant.VLC_VariableGet(OBJ, "v"));
        }
        // The engine receives a zeroed value every time.
        assertEquals("VLC_VariableGet 7 76 0000000000000000\n".repeat(4), log());
    }

    @Test
    void engineResultsPassUnchanged() {
        for (int result : new int[] {-1, 0, Integer.MIN_VALUE}) {
            for (String entry : new String[] {"VLC_Init", "VLC_AddTarget", "VLC_VariableSet"}) {
                EngineProbe.setResult(ENGINE, entry, result);
            }
            assertEquals(result, Morvant.VLC_Init(OBJ, 0, new String[0]));
            assertEquals(result, Morvant.VLC_AddTarget(OBJ, "t", new String[0], 0, 0, 0));
            assertEquals(result, Morvant.VLC_VariableSet(OBJ, "v", 1));
            assertEquals(result, Morvant.VLC_VariableSetString(OBJ, "v", "s"));
        }
    }

    /** The engine may keep what it was handed: it is still readable later. */
    @Test
    void argumentsStayReadableAfterTheNativesReturn() {
        EngineProbe.setSlots(ENGINE, 3);
        Morvant.VLC_Init(OBJ, 3, new String[] {"--one", null, "--three"});
        Morvant.VLC_AddTarget(OBJ, "file:///a.mp3", new String[] {":opt", "x", ""}, 3, 1, 2);
        Morvant.VLC_VariableSet(OBJ, "volume", 5);
        Morvant.VLC_VariableGet(OBJ, "volume");
        EngineProbe.setStringValues(ENGINE, true);
        Morvant.VLC_VariableSetString(OBJ, "title", "some title");
        String log = log();
        // Let Java and the library's heap move on (decoding long strings takes
        // and gives back heap buffers) before the engine reads again.
        byte[] longBytes = new byte[2000];
        Arrays.fill(longBytes, (byte) 'z');
        for (int i = 0; i < 200; i++) DecodedStrings.newStringPlatform(longBytes);
        System.gc();
        assertEquals(log, EngineProbe.reread(ENGINE).substring(0, log.length()));
        assertEquals(5, log.split("\n").length);
    }

    static Stream<Arguments> nullArguments() {
        String[] options = {"a"};
        return Stream.of(
            Arguments.of("options of VLC_Init", (Executable) () -> Morvant.VLC_Init(OBJ, 1, null)),
            Arguments.of("target", (Executable) () -> Morvant.VLC_AddTarget(OBJ, null, options, 1, 0, 0)),
            Arguments.of("options of VLC_AddTarget", (Executable) () -> Morvant.VLC_AddTarget(OBJ, "t", null, 1, 0, 0)),
            Arguments.of("name to set", (Executable) () -> Morvant.VLC_VariableSet(OBJ, null, 1)),
            Arguments.of("name to read", (Executable) () -> Morvant.VLC_VariableGet(OBJ, null)),
            Arguments.of("name of a string", (Executable) () -> Morvant.VLC_VariableSetString(OBJ, null, "s")),
            Arguments.of("string value", (Executable) () -> Morvant.VLC_VariableSetString(OBJ, "n", null)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("nullArguments")
    void nullStringsThrowAndReachNoEngine(String label, Executable call) {
        assertThrows(NullPointerException.class, call);
        assertEquals("", log());
    }

    @Test
    void unreachableEngineAnswersMinusOne() {
        assertEquals(0, Morvant.VLC_LoadLibrary("/nonexistent/libnone.so"));
        IntSupplier[] calls = {
            () -> Morvant.VLC_Init(OBJ, 1, new String[] {"a"}),
            () -> Morvant.VLC_AddTarget(OBJ, "t", new String[] {"a"}, 1, 0, 0),
            () -> Morvant.VLC_VariableSet(OBJ, "v", 1),
            () -> Morvant.VLC_VariableGet(OBJ, "v"),
            () -> Morvant.VLC_VariableSetString(OBJ, "v", "s"),
            // Null arguments included: reachability comes first.
            () -> Morvant.VLC_Init(OBJ, 1, null),
            () -> Morvant.VLC_VariableGet(OBJ, null),
        };
        for (IntSupplier call : calls) assertEquals(-1, call.getAsInt());
        assertEquals("", log());
    }
}
