package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.sabrelin.Sabrelin;

class SabrelinTest {
    @BeforeAll
    static void load() {
        MorvantLibraries.load();
    }

    @Test
    void bothNativesAcceptAnythingFromAnyThreadAndDoNothing() throws Exception {
        assertEquals(1, Morvant.VLC_LoadLibrary(EngineProbe.RECORDING));
        EngineProbe.reset(EngineProbe.RECORDING);
        int[] pixels = {1, -2, 3};
        Sabrelin shared = new Sabrelin();
        ExecutorService pool = Executors.newFixedThreadPool(4);
        try {
            List<Future<?>> runs = new ArrayList<>();
            for (int t = 0; t < 4; t++) {
                runs.add(pool.submit(() -> {
                    Sabrelin own = new Sabrelin();
                    for (int i = 0; i < 1000; i++) {
                        own.Sabrelin_sendImage(null, -1, Integer.MIN_VALUE);
                        shared.Sabrelin_init();
                        shared.Sabrelin_sendImage(pixels, 3, 1);
                        own.Sabrelin_init();
                        own.Sabrelin_sendImage(new int[0], Integer.MAX_VALUE, -7);
                    }
                }));
            }
            for (Future<?> run : runs) run.get();
        } finally {
            pool.shutdown();
        }
        assertArrayEquals(new int[] {1, -2, 3}, pixels);
        assertEquals("", EngineProbe.log(EngineProbe.RECORDING));
        assertEquals(100, Morvant.VLC_Create());
    }
}
