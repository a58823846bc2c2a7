package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.atomic.AtomicInteger;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.player.Engine;

/**
 * One playback through the whole road with the engine's file output: the start-up options that
 * any caller would pass to write the decoded sound to a WAV file, one target, played to its end,
 * then the engine cleaned up (which closes the file) and the file read.
 */
final class Capture {
    /**
     * Bound for one playback from VLC_Play to the end of the playlist: the longest test media
     * play for four seconds; the rest is room for a loaded machine.
     */
    static final long PLAY_LIMIT_MS = 20_000;

    private static final AtomicInteger captures = new AtomicInteger();

    /** What the test does with the engine object: before playing, or once it plays. */
    interface Step {
        void run(int object) throws Exception;
    }

    /** The captured sound with what the engine reported along the way. */
    record Result(CapturedAudio audio, int lengthBeforePlay, int lengthWhilePlaying, int lengthMsWhilePlaying,
                  int endState, long playMs) {}

    private final String target;
    private String[] options = new String[0];
    private Step beforePlay = object -> {};
    private Step whilePlaying = object -> {};

    private Capture(String target) {
        this.target = target;
    }

    static Capture of(Path file) {
        return new Capture(file.toString());
    }

    static Capture of(String mrl) {
        return new Capture(mrl);
    }

    Capture options(String... targetOptions) {
        options = targetOptions;
        return this;
    }

    Capture beforePlay(Step step) {
        beforePlay = step;
        return this;
    }

    Capture whilePlaying(Step step) {
        whilePlaying = step;
        return this;
    }

    /** The start-up options of a headless engine whose sound goes to {@code file}. */
    static String[] fileOutputOptions(Path file) {
        return new String[] {
            "morvant-e2e", "--quiet", "--aout=afile", "--audiofile-file=" + file, "--vout=dummy", "--no-video",
            "--file-caching=20",
        };
    }

    Result run() throws Exception {
        Fixtures.loadEngine();
        Path file = TestMedia.scratch().resolve("capture-" + captures.incrementAndGet() + ".wav");
        int object = Morvant.VLC_Create();
        assertTrue(object >= 1, "VLC_Create: " + object);
        try {
            String[] argv = fileOutputOptions(file);
            assertEquals(0, Morvant.VLC_Init(object, argv.length, argv), "VLC_Init with the file output");
            beforePlay.run(object);
            assertEquals(0, Morvant.VLC_AddTarget(object, target, options, options.length, Engine.MODE_APPEND,
                                                  Engine.POSITION_END), "VLC_AddTarget " + target);
            int lengthBeforePlay = Morvant.VLC_LengthGet(object);
            long started = System.nanoTime();
            assertEquals(0, Morvant.VLC_Play(object));
            int length = -1, lengthMs = -1;
            boolean opened = Fixtures.eventually(
                () -> Fixtures.state(object) == Engine.STATE_PLAYING || Morvant.VLC_IsPlaying(object) == 0);
            if (opened && Fixtures.state(object) == Engine.STATE_PLAYING) {
                length = Morvant.VLC_LengthGet(object);
                lengthMs = Morvant.VLC_VariableGet(object, "length-ms");
                whilePlaying.run(object);
            }
            boolean ended = Fixtures.eventually(() -> Morvant.VLC_IsPlaying(object) == 0, PLAY_LIMIT_MS);
            long playMs = (System.nanoTime() - started) / 1_000_000;
            assertTrue(ended, "the playback did not end within " + PLAY_LIMIT_MS + " ms: " + target);
            int endState = Fixtures.state(object);
            Morvant.VLC_CleanUp(object);  // the output closes the file and writes its sizes
            // No file when nothing was ever decoded (a target that cannot be opened).
            CapturedAudio audio = Files.exists(file) ? CapturedAudio.read(file) : null;
            return new Result(audio, lengthBeforePlay, length, lengthMs, endState, playMs);
        } finally {
            Fixtures.release(object);
        }
    }
}
