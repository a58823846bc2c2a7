package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.reflect.Field;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.tessaline.morvant.e2e.TestMedia.Format;

/** The command-line player, run in a JVM of its own (with -Xcheck:jni), as scripts/play runs it. */
class PlayerCommandLineTest {
    @TempDir Path dir;

    PlayerRun player(String... args) throws IOException, InterruptedException {
        return PlayerRun.of(dir, args);
    }

    @Test
    void playsTheBuiltInSampleToTheEnd() throws Exception {
        PlayerRun run = player();
        assertEquals(0, run.status(), run.out() + run.err());
        assertTrue(run.out().contains("Playing 1/1"), run.out());
        assertTrue(run.out().contains("[##############################] 0:03 / 0:03  item 1/1  volume 100"),
                   "a full bar at the end:\n" + run.out());
        assertTrue(run.out().contains("Done: 1 of 1 item played."), run.out());
    }

    @Test
    void missingFileExitsNonZeroWithAClearMessage() throws Exception {
        PlayerRun run = player("missing.wav");
        assertEquals(2, run.status(), run.out() + run.err());
        assertTrue(run.err().contains("cannot open missing.wav: no such file"), run.err());
    }

    @Test
    void playsTheGoodFilesOfAListAndStillReportsTheBadOne() throws Exception {
        Fixtures.tone(dir, "a.wav", 1);
        Fixtures.tone(dir, "b.wav", 1);
        Files.writeString(dir.resolve("junk.wav"), "not a sound\n".repeat(10));
        PlayerRun run = player("--volume", "40", "a.wav", "junk.wav", "b.wav");
        assertEquals(2, run.status(), run.out() + run.err());
        assertTrue(run.err().contains("cannot open junk.wav: no audio or video in it"), run.err());
        assertTrue(run.out().contains("Playing 3/3  b.wav"), run.out());
        assertTrue(run.out().contains("volume 40"), run.out());
        // Every MEDIA counts, and the summary names the one that failed.
        assertTrue(run.out().contains("Done: 2 of 3 items played.\nFailed 2/3  junk.wav: no audio or video in it\n"),
                   run.out());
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
            PlayerRun run = player(media.toArray(new String[0]));
            int n = media.size();
            assertEquals(0, run.status(), run.out() + run.err());
            for (int i = 1; i <= n; i++) {
                // A file by its name, a URL whole.
                String name = i == n ? media.get(i - 1) : Path.of(media.get(i - 1)).getFileName().toString();
                String playing = "Playing " + i + "/" + n + "  " + name + "  (";
                // A stream's length is not known before it plays.
                assertTrue(run.out().contains(playing + "0:03)") || (i == n && run.out().contains(playing + "?:??)")),
                           name + ":\n" + run.out());
                assertTrue(run.out().contains("[##############################] 0:03 / 0:03  item " + i + "/" + n),
                           "a full bar for " + name + ":\n" + run.out());
            }
            assertTrue(run.out().contains("Done: " + n + " of " + n + " items played."), run.out());
            run.assertTimeNeverGoesBack(n);
        }
    }

    @Test
    void helpListsTheOptionsAndTheExitStatus() throws Exception {
        PlayerRun run = player("--help");
        assertEquals(0, run.status(), run.err());
        for (String option : new String[] {"--real-output", "--volume N", "--verbose", "--library PATH", "--engine PATH",
                                           "-h, --help"})
            assertTrue(run.out().contains("\n  " + option), option + " in:\n" + run.out());
        String[] statuses = {
            "0  every MEDIA played to its end", "1  usage error", "2  a MEDIA could not be opened or played",
            "3  the libraries, the engine or an output could not be set up", "4  playback made no progress for 10 s",
            "130  interrupted (Ctrl-C)",
        };
        for (String status : statuses) assertTrue(run.out().contains("\n  " + status), status + " in:\n" + run.out());
        // The text is a file of its own (scripts/play --help shows it unbuilt): its figures are
        // the player's, every exit status of the code and its stall time.
        String exitStatus = run.out().substring(run.out().indexOf("\nExit status:\n"));
        Class<?> player = Class.forName("org.tessaline.morvant.player.Player");
        for (Field field : player.getDeclaredFields()) {
            if (!field.getName().startsWith("EXIT_")) continue;
            field.setAccessible(true);
            assertTrue(exitStatus.contains("\n  " + field.getInt(null) + "  "), field.getName() + " in:\n" + exitStatus);
        }
        Field stall = Class.forName("org.tessaline.morvant.player.ItemWatch").getDeclaredField("STALL_MS");
        stall.setAccessible(true);
        assertTrue(exitStatus.contains("no progress for " + stall.getLong(null) / 1000 + " s\n"), exitStatus);
    }

    @Test
    void badUsageExitsWithOne() throws Exception {
        assertEquals(1, player("--no-such-flag").status());
        assertEquals(1, player("--volume", "300").status());
    }
}
