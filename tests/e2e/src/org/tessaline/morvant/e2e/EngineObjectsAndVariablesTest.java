package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.player.Engine;

/** Engine object numbers, start-up options and the variable entry points, through the bridge. */
class EngineObjectsAndVariablesTest {
    int object;

    @BeforeAll
    static void load() {
        Fixtures.loadEngine();
    }

    @AfterEach
    void release() {
        if (object > 0) Fixtures.release(object);
    }

    @Test
    void objectNumbersStartAtOneAndAreNeverReused() {
        int a = Morvant.VLC_Create();
        int b = Morvant.VLC_Create();
        assertTrue(a >= 1 && b > a, a + ", " + b);
        assertEquals(Engine.E_STATE, Morvant.VLC_Play(a), "not initialised");
        assertEquals(0, Morvant.VLC_Destroy(a));
        assertEquals(Engine.E_NO_OBJECT, Morvant.VLC_Play(a), "destroyed");
        assertEquals(Engine.E_NO_OBJECT, Morvant.VLC_Destroy(a));
        int c = Morvant.VLC_Create();
        assertTrue(c > b, "a freed number is not handed out again: " + c);
        Morvant.VLC_Destroy(b);
        Morvant.VLC_Destroy(c);
        for (int never : new int[] {0, -1, Integer.MAX_VALUE}) {
            assertEquals(Engine.E_NO_OBJECT, Morvant.VLC_VolumeGet(never), "object " + never);
        }
    }

    /** Start-up options as the Java caller gives them, and VLC_Init's result. */
    @ParameterizedTest
    @CsvSource(delimiter = '|', nullValues = "NULL", value = {
        "prog|--quiet|--aout=dummy      | 3 | 0",   // slot 0 is a program name: skipped
        "--quiet|--aout=dummy|--no-video | 3 | 0",  // slot 0 is an option: used
        "NULL|--quiet|--aout=dummy      | 3 | 0",   // null slots are skipped
        "--quiet|--aout=dummy|--no-such-engine-option | 2 | 0",  // only `count` slots are read
        "prog|--no-such-engine-option|--quiet | 3 | -8",
        "prog|--quiet|--aout=dummy      | -1 | -4",
    })
    void startUpOptions(String first, String second, String third, int count, int expected) {
        object = Morvant.VLC_Create();
        String[] argv = {first, second, third};
        assertEquals(expected, Morvant.VLC_Init(object, count, argv), Arrays.toString(argv) + " count " + count);
        if (expected == 0) {
            assertEquals(Engine.E_STATE, Morvant.VLC_Init(object, count, argv), "initialised twice");
            assertEquals(0, Morvant.VLC_CleanUp(object));
            assertEquals(Engine.E_STATE, Morvant.VLC_Play(object), "cleaned up: not initialised");
            assertEquals(0, Morvant.VLC_Init(object, count, argv), "may be initialised again");
        } else {
            assertEquals(Engine.E_STATE, Morvant.VLC_VolumeGet(object), "a failed start leaves it uninitialised");
        }
    }

    @ParameterizedTest
    @CsvSource({
        "volume, 55", "volume, 0", "mute, 1", "loop, 1", "repeat, 1", "rate, 150", "rate, 100",
        "video-window, 4194305", "video-window, 2147483647", "video-window, 0",
    })
    void writableVariablesReadBack(String name, int value) {
        object = Fixtures.newEngine();
        assertEquals(0, Morvant.VLC_VariableSet(object, name, value));
        assertEquals(value, Morvant.VLC_VariableGet(object, name));
    }

    @ParameterizedTest
    @CsvSource({
        "no-such-variable, 1, -5", "VOLUME, 50, -5", "'', 0, -5",
        "state, 3, -6", "length, 1, -6", "length-ms, 1, -6", "playlist-count, 1, -6",
        "volume, 101, -4", "mute, 2, -4", "loop, -3, -4", "rate, 10, -4",
        "playlist-index, 0, -9", "time, 5, -9",
        "video-window, -1, -4", "video-window, -2147483648, -4", "video-width, 320, -6", "video-height, 240, -6",
    })
    void badVariableWritesAreErrors(String name, int value, int expected) {
        object = Fixtures.newEngine();
        assertEquals(expected, Morvant.VLC_VariableSet(object, name, value), name + " = " + value);
    }

    @ParameterizedTest
    @ValueSource(strings = {"no-such-variable", "Volume", "volume ", ""})
    void unknownVariableReadsAsAnError(String name) {
        object = Fixtures.newEngine();
        assertEquals(Engine.E_UNKNOWN_VARIABLE, Morvant.VLC_VariableGet(object, name));
    }

    @Test
    void variablesOfAFreshEngine() {
        object = Fixtures.newEngine();
        String[][] expected = {
            {"volume", "100"}, {"mute", "0"}, {"loop", "0"}, {"repeat", "0"}, {"rate", "100"},
            {"state", "0"}, {"time", "0"}, {"time-ms", "0"}, {"playlist-count", "0"},
            {"playlist-index", "-9"}, {"length", "-9"}, {"position", "0"},
            {"video-window", "0"}, {"video-width", "0"}, {"video-height", "0"},
        };
        for (String[] e : expected) {
            assertEquals(Integer.parseInt(e[1]), Morvant.VLC_VariableGet(object, e[0]), e[0]);
        }
    }

    @Test
    void aRefusedWindowLeavesTheOneBefore() {
        object = Fixtures.newEngine();
        assertEquals(0, Morvant.VLC_VariableSet(object, "video-window", 77));
        assertEquals(Engine.E_INVALID, Morvant.VLC_VariableSet(object, "video-window", -77));
        assertEquals(77, Morvant.VLC_VariableGet(object, "video-window"));
    }

    @Test
    void stringValuesAreRefused() {
        object = Fixtures.newEngine();
        assertEquals(Engine.E_INVALID, Morvant.VLC_VariableSetString(object, "volume", "50"));
        assertEquals(100, Morvant.VLC_VolumeGet(object), "unchanged");
    }
}
