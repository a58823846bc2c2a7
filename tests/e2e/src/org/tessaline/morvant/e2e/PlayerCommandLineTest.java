package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.tessaline.morvant.e2e.TestMedia.Format;

/** The command-line player, run in a JVM of its own (with -Xcheck:jni), as scripts/play runs it. */
class PlayerCommandLineTest {
    /** Bound for one player run; the longest, seven items, plays in about 25 seconds. */
    static final long RUN_LIMIT_S = 90;

    @TempDir Path dir;

    record Run(int status, String out, String err) {}

    Run player(String... args) throws IOException, InterruptedException {
        String argFile = System.getProperty("morvant.player.args");
        assertNotNull(argFile, "system property morvant.player.args");
        String java = ProcessHandle.current().info().command().orElse("java");
        List<String> command = new ArrayList<>(List.of(java, "-Xcheck:jni", "@" + argFile));
        command.addAll(List.of(args));
        Path out = dir.resolve("out.txt");
        Path err = dir.resolve("err.txt");
        Process p = new ProcessBuilder(command).directory(dir.toFile())
            .redirectOutput(out.toFile()).redirectError(err.toFile()).start();
        if (!p.waitFor(RUN_LIMIT_S, TimeUnit.SECONDS)) {
            p.destroyForcibly().waitFor(5, TimeUnit.SECONDS);
            throw new AssertionError("the player did not finish within " + RUN_LIMIT_S + " s: " + command);
        }
        Run run = new Run(p.exitValue(), Files.readString(out), Files.readString(err));
        for (String s : new String[] {run.out, run.err}) {
            assertFalse(s.contains("WARNING in native method") || s.contains("FATAL ERROR in native method")
                        || s.contains("WARNING: JNI local refs"), "JNI warning from the player:\n" + s);
        }
        return run;
    }

    @Test
    void playsTheBuiltInSampleToTheEnd() throws Exception {
        Run run = player();
        assertEquals(0, run.status, run.out + run.err);
        assertTrue(run.out.contains("Playing 1/1"), run.out);
        assertTrue(run.out.contains("[##############################] 0:03 / 0:03  item 1/1  volume 100"),
                   "a full bar at the end:\n" + run.out);
        assertTrue(run.out.contains("Done: 1 of 1 item played."), run.out);
    }

    @Test
    void missingFileExitsNonZeroWithAClearMessage() throws Exception {
        Run run = player("missing.wav");
        assertEquals(2, run.status, run.out + run.err);
        assertTrue(run.err.contains("cannot open missing.wav: no such file"), run.err);
    }

    @Test
    void playsTheGoodFilesOfAListAndStillReportsTheBadOne() throws Exception {
        Fixtures.tone(dir, "a.wav", 1);
        Fixtures.tone(dir, "b.wav", 1);
        Files.writeString(dir.resolve("junk.wav"), "not a sound\n".repeat(10));
        Run run = player("--volume", "40", "a.wav", "junk.wav", "b.wav");
        assertEquals(2, run.status, run.out + run.err);
        assertTrue(run.err.contains("cannot open junk.wav: no audio or video in it"), run.err);
        assertTrue(run.out.contains("Playing 2/2  b.wav"), run.out);
        assertTrue(run.out.contains("volume 40"), run.out);
        assertTrue(run.out.contains("Done: 2 of 2 items played."), run.out);
    }

    /**
     * Every format of the decoded-sound tests and an http:// stream, in one playlist: each item
     * plays to its end with a full bar (the stream's length too, once it plays).
     */
    @Test
    @Tag("decoded")
    void playsEveryFormatAndAStreamWithItsProgressBar() throws Exception {
        try (ToneServer server = new ToneServer(TestMedia.file(Format.VORBIS))) {
            List<String> media = new ArrayList<>();
            for (Format format : Format.values()) media.add(TestMedia.file(format).toString());
            media.add(server.url("/" + server.name));
            Run run = player(media.toArray(new String[0]));
            int n = media.size();
            assertEquals(0, run.status, run.out + run.err);
            for (int i = 1; i <= n; i++) {
                String name = Path.of(media.get(i - 1)).getFileName().toString();
                String playing = "Playing " + i + "/" + n + "  " + name + "  (";
                // A stream's length is not known before it plays.
                assertTrue(run.out.contains(playing + "0:03)") || (i == n && run.out.contains(playing + "?:??)")),
                           name + ":\n" + run.out);
                assertTrue(run.out.contains("[##############################] 0:03 / 0:03  item " + i + "/" + n),
                           "a full bar for " + name + ":\n" + run.out);
            }
            assertTrue(run.out.contains("Done: " + n + " of " + n + " items played."), run.out);
        }
    }

    @Test
    void helpListsTheOptionsAndTheExitStatus() throws Exception {
        Run run = player("--help");
        assertEquals(0, run.status, run.err);
        for (String option : new String[] {"--real-output", "--volume N", "--library PATH", "--engine PATH", "-h, --help"})
            assertTrue(run.out.contains("\n  " + option), option + " in:\n" + run.out);
        String[] statuses = {
            "0  everything played to its end", "1  usage error", "2  a MEDIA could not be opened or played",
            "3  the libraries or the engine could not be set up", "4  playback made no progress for 10 s",
        };
        for (String status : statuses) assertTrue(run.out.contains("\n  " + status), status + " in:\n" + run.out);
    }

    @Test
    void badUsageExitsWithOne() throws Exception {
        assertEquals(1, player("--no-such-flag").status);
        assertEquals(1, player("--volume", "300").status);
    }
}
