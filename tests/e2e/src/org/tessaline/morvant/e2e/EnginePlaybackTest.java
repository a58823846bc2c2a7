package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.e2e.Fixtures.add;
import static org.tessaline.morvant.e2e.Fixtures.await;
import static org.tessaline.morvant.e2e.Fixtures.awaitPlaying;
import static org.tessaline.morvant.e2e.Fixtures.state;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.player.Engine;

/**
 * Java -> libmorvant -> libmorvant-engine -> libvlc, on generated tone files, headless.
 * Every wait is bounded (Fixtures.DEADLINE_MS); long files are stopped early, so the group
 * takes seconds.
 */
class EnginePlaybackTest {
    @TempDir static Path dir;
    static Path threeSeconds;
    static Path longA;
    static Path longB;
    static Path longC;
    static Path oneSecond;

    int object;

    @BeforeAll
    static void fixtures() throws IOException {
        Fixtures.loadEngine();
        threeSeconds = Fixtures.tone(dir, "three.wav", 3);
        oneSecond = Fixtures.tone(dir, "one.wav", 1);
        longA = Fixtures.tone(dir, "long-a.wav", 20);
        longB = Fixtures.tone(dir, "long-b.wav", 20);
        longC = Fixtures.tone(dir, "long-c.wav", 20);
    }

    @BeforeEach
    void engine() {
        object = Fixtures.newEngine();
    }

    @AfterEach
    void release() {
        Fixtures.release(object);
    }

    @Test
    void lengthOfAThreeSecondFileReadsThree() {
        assertEquals(0, add(object, threeSeconds));
        // Known before playing (the adapter probes the file when it is added) ...
        assertEquals(3, Morvant.VLC_LengthGet(object));
        assertEquals(3000, Morvant.VLC_VariableGet(object, "length-ms"));
        // ... and while playing.
        assertEquals(0, Morvant.VLC_Play(object));
        awaitPlaying(object);
        assertEquals(3, Morvant.VLC_LengthGet(object));
        assertEquals(3, Morvant.VLC_VariableGet(object, "length"));
    }

    @Test
    void timeAdvancesWhilePlaying() {
        assertEquals(0, add(object, longA));
        assertEquals(0, Morvant.VLC_TimeGet(object), "nothing playing yet");
        assertEquals(0, Morvant.VLC_Play(object));
        assertEquals(1, Morvant.VLC_IsPlaying(object));
        await("time reaches 1 s", () -> Morvant.VLC_TimeGet(object) >= 1);
        assertEquals(1, Morvant.VLC_IsPlaying(object));
        assertTrue(Morvant.VLC_VariableGet(object, "time-ms") >= 1000);
    }

    @Test
    void pauseAndStopTakeEffect() throws InterruptedException {
        assertEquals(0, add(object, longA));
        assertEquals(0, Morvant.VLC_Play(object));
        await("time advances", () -> Morvant.VLC_VariableGet(object, "time-ms") > 0);

        assertEquals(0, Morvant.VLC_Pause(object));
        assertEquals(Engine.STATE_PAUSED, state(object));
        assertEquals(0, Morvant.VLC_IsPlaying(object));
        int frozen = Morvant.VLC_VariableGet(object, "time-ms");
        Thread.sleep(400);
        assertEquals(frozen, Morvant.VLC_VariableGet(object, "time-ms"), "time stands still while paused");
        assertEquals(0, Morvant.VLC_Pause(object), "pausing again changes nothing");
        assertEquals(Engine.STATE_PAUSED, state(object));

        assertEquals(0, Morvant.VLC_Play(object), "play resumes");
        assertEquals(1, Morvant.VLC_IsPlaying(object));
        await("time moves on after resuming", () -> Morvant.VLC_VariableGet(object, "time-ms") > frozen);

        assertEquals(0, Morvant.VLC_Stop(object));
        assertEquals(0, Morvant.VLC_IsPlaying(object));
        assertEquals(Engine.STATE_STOPPED, state(object));
        assertEquals(0, Morvant.VLC_TimeGet(object));
        assertEquals(Engine.E_NO_ITEM, Morvant.VLC_Pause(object), "nothing to pause");
        assertEquals(0, Morvant.VLC_Stop(object), "stopping again changes nothing");
    }

    @Test
    void playlistOfThreeFilesMovesWithNextAndPrevious() {
        assertEquals(0, add(object, longA));
        assertEquals(1, add(object, longB));
        assertEquals(2, add(object, longC));
        assertEquals(3, Morvant.VLC_PlaylistNumberOfItems(object));
        assertEquals(0, Morvant.VLC_PlaylistIndex(object), "the first item is current before playing");
        assertEquals(0, Morvant.VLC_Play(object));

        // move, its result, the index afterwards
        int[][] moves = {
            {+1, 0, 1}, {+1, 0, 2}, {+1, Engine.E_NO_ITEM, 2},
            {-1, 0, 1}, {-1, 0, 0}, {-1, Engine.E_NO_ITEM, 0},
        };
        for (int[] m : moves) {
            int result = m[0] > 0 ? Morvant.VLC_PlaylistNext(object) : Morvant.VLC_PlaylistPrev(object);
            String what = (m[0] > 0 ? "next" : "previous") + " to " + m[2];
            assertEquals(m[1], result, what);
            await(what, () -> Morvant.VLC_PlaylistIndex(object) == m[2]);
            assertEquals(1, Morvant.VLC_IsPlaying(object), what);
        }

        assertEquals(0, Morvant.VLC_PlaylistClear(object));
        assertEquals(0, Morvant.VLC_PlaylistNumberOfItems(object));
        assertEquals(Engine.E_NO_ITEM, Morvant.VLC_PlaylistIndex(object));
        assertEquals(0, Morvant.VLC_IsPlaying(object));
        assertEquals(Engine.E_NO_ITEM, Morvant.VLC_Play(object));
    }

    @Test
    void playlistPlaysThroughToItsEnd() {
        for (int i = 0; i < 3; i++) assertEquals(i, add(object, oneSecond));
        assertEquals(0, Morvant.VLC_Play(object));
        // IsPlaying stays 1 across the gaps between items and drops at the end of the list.
        await("the end of the playlist", () -> Morvant.VLC_IsPlaying(object) == 0);
        assertEquals(2, Morvant.VLC_PlaylistIndex(object));
        assertEquals(Engine.STATE_ENDED, state(object));
        // Playing again starts over from the first item.
        assertEquals(0, Morvant.VLC_Play(object));
        await("back to the first item", () -> Morvant.VLC_PlaylistIndex(object) == 0);
    }

    @Test
    void addTargetModesPlaceTheItem() {
        // mode, position, expected index, then the playlist's length
        int[][] cases = {
            {Engine.MODE_APPEND, Engine.POSITION_END, 0, 1},
            {Engine.MODE_APPEND, 0, 1, 2},                    // append ignores the position
            {Engine.MODE_INSERT, 0, 0, 3},
            {Engine.MODE_INSERT, 99, 3, 4},                   // past the end: appended
            {Engine.MODE_REPLACE | Engine.MODE_APPEND, Engine.POSITION_END, 0, 1},
        };
        for (int[] c : cases) {
            int index = Morvant.VLC_AddTarget(object, longA.toString(), new String[0], 0, c[0], c[1]);
            assertEquals(c[2], index, "mode " + c[0] + " position " + c[1]);
            assertEquals(c[3], Morvant.VLC_PlaylistNumberOfItems(object));
        }
        assertEquals(0, Morvant.VLC_IsPlaying(object), "no GO bit: nothing plays");
        assertEquals(1, Morvant.VLC_AddTarget(object, longB.toString(), new String[] {":start-time=4", null}, 2,
                                              Engine.MODE_APPEND | Engine.MODE_GO, Engine.POSITION_END));
        assertEquals(1, Morvant.VLC_IsPlaying(object), "GO plays the new item");
        await("the new item plays from its start-time option",
              () -> Morvant.VLC_PlaylistIndex(object) == 1 && Morvant.VLC_TimeGet(object) >= 4);
    }

    @Test
    void volumeSetThenReadBack() {
        for (int v : new int[] {0, 37, 100, 64}) {
            assertEquals(0, Morvant.VLC_VolumeSet(object, v));
            assertEquals(v, Morvant.VLC_VolumeGet(object));
            assertEquals(v, Morvant.VLC_VariableGet(object, "volume"));
        }
        for (int bad : new int[] {-1, 101, Integer.MIN_VALUE}) {
            assertEquals(Engine.E_INVALID, Morvant.VLC_VolumeSet(object, bad), "volume " + bad);
            assertEquals(64, Morvant.VLC_VolumeGet(object), "unchanged after " + bad);
        }
        assertEquals(1, Morvant.VLC_VolumeMute(object), "muted");
        assertEquals(1, Morvant.VLC_VariableGet(object, "mute"));
        assertEquals(64, Morvant.VLC_VolumeGet(object), "muting keeps the volume");
        assertEquals(0, Morvant.VLC_VolumeMute(object), "unmuted");
    }

    @Test
    void positionSetMovesTheTime() {
        assertEquals(0, add(object, longA));
        assertEquals(Engine.E_NO_ITEM, Morvant.VLC_PositionSet(object, Float.floatToRawIntBits(0.5f)),
                     "nothing playing");
        assertEquals(0, Morvant.VLC_Play(object));
        awaitPlaying(object);
        assertEquals(0, Morvant.VLC_PositionSet(object, Float.floatToRawIntBits(0.5f)));
        // 20 s file: half-way is 10 s, far beyond where playing alone gets within the wait.
        await("time jumps to about 10 s", () -> Morvant.VLC_TimeGet(object) >= 9);
        float position = Float.intBitsToFloat(Morvant.VLC_VariableGet(object, "position"));
        assertTrue(position >= 0.45f && position <= 1.0f, "position " + position);
    }

    @ParameterizedTest
    @ValueSource(floats = {-0.25f, 1.5f, Float.NaN, Float.POSITIVE_INFINITY})
    void positionOutsideZeroToOneIsRefused(float position) {
        assertEquals(0, add(object, longA));
        assertEquals(0, Morvant.VLC_Play(object));
        awaitPlaying(object);
        assertEquals(Engine.E_INVALID, Morvant.VLC_PositionSet(object, Float.floatToRawIntBits(position)));
    }

    @Test
    void missingOrUnplayableFileIsAnErrorNotAHang() throws IOException {
        Path text = dir.resolve("not-audio.wav");
        Files.writeString(text, "this is not a sound file\n".repeat(20));
        Path missing = dir.resolve("missing.wav");
        assertTimeoutPreemptively(Duration.ofSeconds(10), () -> {
            assertEquals(Engine.E_NOT_FOUND, add(object, missing));
            assertEquals(Engine.E_NOT_PLAYABLE, add(object, text));
            assertEquals(Engine.E_NOT_PLAYABLE, add(object, dir), "a directory is no media file");
        });
        assertEquals(0, Morvant.VLC_PlaylistNumberOfItems(object), "nothing was added");
        assertEquals(Engine.E_NO_ITEM, Morvant.VLC_Play(object));
        assertEquals(Engine.E_NO_ITEM, Morvant.VLC_LengthGet(object));
    }

    @Test
    void callsFromSeveralThreadsAreSerialised() throws InterruptedException {
        assertEquals(0, add(object, longA));
        assertEquals(1, add(object, longB));
        assertEquals(0, Morvant.VLC_Play(object));
        ConcurrentLinkedQueue<String> bad = new ConcurrentLinkedQueue<>();
        List<Thread> threads = List.of(
            new Thread(() -> {
                for (int i = 0; i < 200; i++) {
                    expectAtLeast(bad, "time", Morvant.VLC_TimeGet(object), 0);
                    expectAtLeast(bad, "length", Morvant.VLC_LengthGet(object), 0);
                    expectAtLeast(bad, "index", Morvant.VLC_PlaylistIndex(object), 0);
                }
            }),
            new Thread(() -> {
                for (int i = 0; i < 200; i++) {
                    expectAtLeast(bad, "volume set", Morvant.VLC_VolumeSet(object, i % 101), 0);
                    expectAtLeast(bad, "volume get", Morvant.VLC_VolumeGet(object), 0);
                    expectAtLeast(bad, "state", Morvant.VLC_VariableGet(object, "state"), 0);
                }
            }),
            new Thread(() -> {
                for (int i = 0; i < 10; i++) {
                    Morvant.VLC_PlaylistNext(object);  // may be at the end: either result is fine
                    Morvant.VLC_PlaylistPrev(object);
                    expectAtLeast(bad, "play", Morvant.VLC_Play(object), 0);
                }
            }));
        threads.forEach(Thread::start);
        for (Thread t : threads) {
            t.join(Fixtures.DEADLINE_MS * 4);
            assertTrue(!t.isAlive(), "a calling thread did not finish");
        }
        assertTrue(bad.isEmpty(), "unexpected results: " + bad);
    }

    private static void expectAtLeast(ConcurrentLinkedQueue<String> bad, String what, int result, int min) {
        if (result < min) bad.add(what + "=" + result);
    }
}
