package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * Base of the tests that drive the natives against the recording engine: the libraries are loaded
 * once per JVM, and before each test the recording engine is loaded through the bridge and its
 * record cleared.
 */
abstract class RecordingEngineTest {
    static final int OBJ = 7;
    static final String ENGINE = EngineProbe.RECORDING;

    @BeforeAll
    static void loadLibraries() {
        MorvantLibraries.load();
    }

    @BeforeEach
    void loadRecordingEngine() {
        assertEquals(1, Morvant.VLC_LoadLibrary(ENGINE));
        EngineProbe.reset(ENGINE);
    }

    /** The calls the recording engine heard since the test began. */
    static String log() {
        return EngineProbe.log(ENGINE);
    }
}
