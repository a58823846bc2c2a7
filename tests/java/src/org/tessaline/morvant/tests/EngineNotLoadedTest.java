package org.tessaline.morvant.tests;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * A JVM of its own, where no VLC_LoadLibrary ever ran: every native answers -1
 * and calls nothing, though the engine libraries are in the process.
 */
@Tag("unloaded")
class EngineNotLoadedTest {
    @BeforeAll
    static void load() {
        MorvantLibraries.load();
    }

    @Test
    void everyNativeAnswersMinusOneBeforeAnyLoad() {
        for (String engine : EngineLoadingTest.ENGINES) EngineProbe.reset(engine);
        EngineLoadingTest.assertNotLoaded();
    }
}
