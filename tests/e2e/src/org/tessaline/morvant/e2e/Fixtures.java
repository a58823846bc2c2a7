package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.function.BooleanSupplier;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.player.Engine;
import org.tessaline.morvant.player.ToneWav;

/** Loads libmorvant and the engine adapter once per JVM; writes tone files; bounded waits. */
final class Fixtures {
    /** Every wait for the engine gives up after this long. */
    static final long DEADLINE_MS = 5_000;
    /** Low rate: a 20-second tone stays small. */
    static final int RATE = 8000;

    private static boolean loaded;

    private Fixtures() {}

    static synchronized void loadEngine() {
        if (loaded) return;
        String library = System.getProperty("morvant.library");
        String engine = System.getProperty("morvant.engine");
        assertNotNull(library, "system property morvant.library");
        assertNotNull(engine, "system property morvant.engine");
        System.load(library);
        assertEquals(1, Morvant.VLC_LoadLibrary(engine), "loading " + engine);
        loaded = true;
    }

    /** A created and initialised headless engine object. */
    static int newEngine() {
        loadEngine();
        int object = Morvant.VLC_Create();
        assertTrue(object >= 1, "VLC_Create: " + object);
        String[] argv = new String[Engine.HEADLESS_OPTIONS.length + 1];
        argv[0] = "morvant-e2e";
        System.arraycopy(Engine.HEADLESS_OPTIONS, 0, argv, 1, Engine.HEADLESS_OPTIONS.length);
        assertEquals(0, Morvant.VLC_Init(object, argv.length, argv));
        return object;
    }

    static void release(int object) {
        Morvant.VLC_CleanUp(object);
        Morvant.VLC_Destroy(object);
    }

    static Path tone(Path dir, String name, int seconds) throws IOException {
        Path file = dir.resolve(name);
        if (!Files.exists(file)) ToneWav.write(file, seconds, 440.0, RATE);
        return file;
    }

    static int add(int object, Path file) {
        return Morvant.VLC_AddTarget(object, file.toString(), new String[0], 0, Engine.MODE_APPEND,
                                     Engine.POSITION_END);
    }

    /** Polls until the condition holds, at most DEADLINE_MS; tells whether it held. */
    static boolean eventually(BooleanSupplier condition) {
        return eventually(condition, DEADLINE_MS);
    }

    /** Polls until the condition holds, at most limitMs; tells whether it held. */
    static boolean eventually(BooleanSupplier condition, long limitMs) {
        long deadline = System.nanoTime() + limitMs * 1_000_000;
        while (!condition.getAsBoolean()) {
            if (System.nanoTime() > deadline) return condition.getAsBoolean();
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                return false;
            }
        }
        return true;
    }

    static void await(String what, BooleanSupplier condition) {
        assertTrue(eventually(condition), "gave up waiting (" + DEADLINE_MS + " ms) for: " + what);
    }

    static int state(int object) {
        return Morvant.VLC_VariableGet(object, "state");
    }

    static void awaitPlaying(int object) {
        await("state playing", () -> state(object) == Engine.STATE_PLAYING);
    }
}
