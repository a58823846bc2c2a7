package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.e2e.DecodedAudioTest.DURATION_TOLERANCE;
import static org.tessaline.morvant.e2e.DecodedAudioTest.EDGE_S;
import static org.tessaline.morvant.e2e.DecodedAudioTest.SOUND;
import static org.tessaline.morvant.e2e.DecodedAudioTest.assertNear;
import static org.tessaline.morvant.e2e.DecodedAudioTest.toneChecks;
import static org.tessaline.morvant.e2e.TestMedia.TONE_HZ;
import static org.tessaline.morvant.e2e.TestMedia.TONE_SECONDS;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.parallel.Execution;
import org.junit.jupiter.api.parallel.ExecutionMode;
import org.tessaline.morvant.e2e.TestMedia.Format;
import org.tessaline.morvant.player.Engine;

/** An Ogg Vorbis stream from a loopback HTTP server: played whole, cut off half-way, missing. */
@Tag("decoded")
@Execution(ExecutionMode.CONCURRENT)
class HttpStreamTest {
    static ToneServer server;

    @BeforeAll
    static void serve() throws Exception {
        server = new ToneServer(TestMedia.file(Format.VORBIS));
    }

    @AfterAll
    static void stop() {
        if (server != null) server.close();
    }

    @Test
    void streamPlaysToTheEnd() throws Exception {
        Capture.Result r = Capture.of(server.url("/" + server.name)).run();
        CapturedAudio audio = r.audio();
        double[] sound = audio.sound(SOUND);
        List<Executable> checks = new ArrayList<>(toneChecks(audio, sound[0] + EDGE_S, sound[1] - EDGE_S, TONE_HZ, "stream"));
        checks.add(() -> assertNear(TONE_SECONDS, audio.seconds(), DURATION_TOLERANCE, "duration"));
        checks.add(() -> assertEquals(Engine.STATE_ENDED, r.endState(), "state at the end"));
        // A stream's length may be unknown (0); when the engine knows it, it is the file's.
        checks.add(() -> assertTrue(r.lengthWhilePlaying() == 0 || r.lengthWhilePlaying() == 3,
                                    "length while playing: " + r.lengthWhilePlaying()));
        System.out.printf("http stream: %s, length %d ms, played in %d ms%n", audio, r.lengthMsWhilePlaying(),
                          r.playMs());
        assertAll(audio.toString(), checks);
    }

    /**
     * The server sends half the file and drops the connection, and answers nothing past that
     * half when the engine asks again: playback ends (within Capture.PLAY_LIMIT_MS) with no more
     * sound than the pages that arrived hold.
     */
    @Test
    void serverClosingHalfWayEndsThePlayback() throws Exception {
        Capture.Result r = Capture.of(server.url("/half/" + server.name)).run();
        double served = oggSeconds(server.content, server.halfServed());
        double captured = r.audio() == null ? 0 : r.audio().seconds();
        System.out.printf("http cut half-way: %.3f s served, %.3f s captured, state %d, ended in %d ms%n", served,
                          captured, r.endState(), r.playMs());
        assertTrue(r.endState() == Engine.STATE_ENDED || r.endState() == Engine.STATE_ERROR,
                   "ended or error: " + r.endState());
        assertTrue(served > 0.5 && served < TONE_SECONDS - 0.5, "half the file was served: " + served + " s");
        // 5 ms: the capture is whole 16-bit frames, the pages' positions exact samples.
        assertTrue(captured <= served + 0.005, "captured " + captured + " s, more than the " + served + " s served");
    }

    /**
     * A plain static server, with neither byte ranges nor a length: the stream still plays to its
     * end, within 0.2 s of the file's length.
     */
    @Test
    void streamWithoutRangesOrLengthPlaysToTheEnd() throws Exception {
        try (PlainServer plain = new PlainServer()) {
            Capture.Result r = Capture.of(plain.serve(server.name, server.content)).run();
            System.out.printf("http stream without ranges or length: %s, played in %d ms%n", r.audio(), r.playMs());
            assertEquals(Engine.STATE_ENDED, r.endState(), "state at the end");
            assertTrue(Math.abs(r.audio().seconds() - TONE_SECONDS) <= 0.2, "captured " + r.audio());
        }
    }

    @Test
    void missingStreamIsAnError() throws Exception {
        Capture.Result r = Capture.of(server.url("/no-such-" + server.name)).run();
        assertEquals(Engine.STATE_ERROR, r.endState());
        assertTrue(r.audio() == null || r.audio().seconds() == 0, "no sound: " + r.audio());
    }

    /**
     * The audio that the Ogg pages within the first {@code length} bytes hold: the granule
     * position (the sample count so far) of the last whole page, over the sample rate.
     */
    static double oggSeconds(byte[] ogg, int length) {
        ByteBuffer b = ByteBuffer.wrap(ogg, 0, length).order(ByteOrder.LITTLE_ENDIAN);
        long granule = 0;
        int at = 0;
        while (at + 27 <= length && b.getInt(at) == 0x5367674f) {  // "OggS"
            int segments = ogg[at + 26] & 0xFF;
            int end = at + 27 + segments;
            if (end > length) break;
            for (int i = 0; i < segments; i++) end += ogg[at + 27 + i] & 0xFF;
            if (end > length) break;
            long position = b.getLong(at + 6);
            if (position != -1) granule = position;
            at = end;
        }
        return (double) granule / TestMedia.RATE;
    }
}
