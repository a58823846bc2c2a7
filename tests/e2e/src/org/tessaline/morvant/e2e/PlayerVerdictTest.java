package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.net.InetAddress;
import java.net.ServerSocket;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.api.parallel.Execution;
import org.junit.jupiter.api.parallel.ExecutionMode;
import org.tessaline.morvant.e2e.TestMedia.Format;
import org.tessaline.morvant.player.ToneWav;

/**
 * What the player counts and concludes, and the reason in each of its errors. The tests run
 * side by side where their group runs in parallel (each player is a process of its own, in a
 * folder of its test's).
 */
@Execution(ExecutionMode.CONCURRENT)
class PlayerVerdictTest {
    static final String FULL_BAR = "[##############################] ";

    @TempDir Path dir;

    static Path tone(Path dir, String name, double seconds) throws Exception {
        Path file = dir.resolve(name);
        ToneWav.write(file, Fixtures.RATE, new double[] {0.3}, seconds, 440);
        return file;
    }

    /** The player's clock for a time in an item of this length: tenths below a second. */
    static String clock(double seconds, double length) {
        int s = (int) seconds;
        String clock = s / 60 + ":" + String.format("%02d", s % 60);
        return length < 1 ? clock + "." + (int) Math.floor(seconds * 10 + 1e-9) % 10 : clock;
    }

    /**
     * Ogg Vorbis items far shorter than a poll of the player, among longer WAV ones (as short
     * sounds of a desktop theme): each has its line, in order, and counts.
     */
    @Test
    @Tag("decoded")
    void everyItemIsCountedInOrderHoweverShort() throws Exception {
        double[] seconds = {1, 0.04, 0.067, 1, 0.1, 0.25, 0.5};
        int n = seconds.length;
        List<String> names = new ArrayList<>();
        for (int i = 0; i < n; i++) {
            Path wav = tone(dir, "item" + (i + 1) + ".wav", seconds[i]);
            names.add((seconds[i] < 1 ? TestMedia.vorbis(wav, "item" + (i + 1) + ".oga") : wav).getFileName().toString());
        }
        PlayerRun run = PlayerRun.of(dir, names.toArray(new String[0]));
        assertEquals(0, run.status(), run.toString());
        List<Executable> checks = new ArrayList<>();
        int at = 0;
        for (int i = 1; i <= n; i++) {
            int found = run.out().indexOf("Playing " + i + "/" + n + "  " + names.get(i - 1) + "  (", at);
            int k = i;
            checks.add(() -> assertTrue(found >= 0, "item " + k + " has its line, after the one before:\n" + run.out()));
            if (found >= 0) at = found;
            String length = clock(seconds[i - 1], seconds[i - 1]);
            String end = FULL_BAR + length + " / " + length + "  item " + i + "/" + n;
            checks.add(() -> assertTrue(run.out().contains(end), "item " + k + " ends on its length:\n" + run.out()));
        }
        checks.add(() -> assertTrue(run.out().endsWith("Done: " + n + " of " + n + " items played.\n"), run.out()));
        checks.add(() -> run.assertTimeNeverGoesBack(n));
        assertAll(checks);
    }

    /**
     * A sub-second item shows tenths, not "0:00 / 0:00", and the same figures over HTTP (where
     * its length is known once it plays) as from disk.
     */
    @Test
    @Tag("decoded")
    void aSubSecondItemShowsTenthsAlikeFromDiskAndOverHttp() throws Exception {
        Path ogg = TestMedia.vorbis(tone(dir, "short.wav", 0.7), "short.oga");
        try (ToneServer server = new ToneServer(ogg)) {
            PlayerRun file = PlayerRun.of(dir, "short.oga");
            PlayerRun stream = PlayerRun.of(dir, server.url("/short.oga"));
            String end = FULL_BAR + "0:00.7 / 0:00.7  item 1/1";
            assertAll(
                () -> assertEquals(0, file.status(), file.toString()),
                () -> assertEquals(0, stream.status(), stream.toString()),
                () -> assertTrue(file.out().contains("Playing 1/1  short.oga  (0:00.7)\n"), file.out()),
                () -> assertTrue(file.out().contains(end), file.out()),
                () -> assertTrue(stream.out().contains(end), stream.out()),
                () -> file.assertTimeNeverGoesBack(1),
                () -> stream.assertTimeNeverGoesBack(1));
        }
    }

    @Test
    void aMissingFileBesideAPlayableOneCountsAndFails() throws Exception {
        tone(dir, "a.wav", 1);
        PlayerRun run = PlayerRun.of(dir, "a.wav", "missing.wav");
        assertEquals(2, run.status(), run.toString());
        assertTrue(run.out().endsWith("Done: 1 of 2 items played.\nFailed 2/2  missing.wav: no such file\n"), run.out());
    }

    record ErrorCase(String what, int status, String message, String... args) {}

    /** Each error names what failed, whole, and why, with no wait on the engine's probe. */
    @Test
    void everyErrorSaysWhy() throws Exception {
        tone(dir, "a.wav", 1);
        Files.writeString(dir.resolve("engine.txt"), "not a library\n");
        Files.createDirectory(dir.resolve("folder"));
        Process mkfifo = new ProcessBuilder("mkfifo", dir.resolve("fifo").toString()).inheritIO().start();
        assertTrue(mkfifo.waitFor(10, TimeUnit.SECONDS) && mkfifo.exitValue() == 0, "mkfifo");
        int closedPort;
        try (ServerSocket s = new ServerSocket(0, 1, InetAddress.getLoopbackAddress())) {
            closedPort = s.getLocalPort();
        }
        String refused = "http://127.0.0.1:" + closedPort + "/music/x.ogg";
        String libvlc = System.getProperty("morvant.libvlc");
        try (PlainServer server = new PlainServer()) {
            String missing = server.url("/music/no-such.ogg");
            ErrorCase[] cases = {
                new ErrorCase("missing engine", 3, "cannot load the engine library /no/such/engine.so: no such file",
                              "--engine", "/no/such/engine.so", "a.wav"),
                new ErrorCase("text file as the engine", 3,
                              "cannot load the engine library engine.txt: not a shared library (no ELF header)",
                              "--engine", "engine.txt", "a.wav"),
                new ErrorCase("libvlc itself as the engine", 3, "cannot load the engine library " + libvlc
                                  + ": it loads, but it is not an engine library: it defines none of the engine's entry"
                                  + " points (VLC_Create, VLC_Play and the others that Morvant's natives call)",
                              "--engine", libvlc, "a.wav"),
                new ErrorCase("directory", 2, "cannot open folder: is a directory", "folder"),
                new ErrorCase("FIFO", 2, "cannot open fifo: not a regular file", "fifo"),
                new ErrorCase("404", 2, "cannot play " + missing + ": HTTP status 404", missing),
                new ErrorCase("closed port", 2, "cannot play " + refused + ": connection refused", refused),
            };
            List<Executable> checks = new ArrayList<>();
            for (ErrorCase c : cases) {
                PlayerRun run = PlayerRun.of(dir, c.args);
                checks.add(() -> assertEquals(c.status, run.status(), c.what + ": " + run));
                checks.add(() -> assertTrue(run.err().contains("morvant-play: " + c.message + "\n"), c.what + ": " + run));
                if (c.status == 2) {
                    String summary = "Failed 1/1  " + c.args[c.args.length - 1] + ": " + c.message.replaceFirst(".*: ", "");
                    checks.add(() -> assertTrue(run.out().contains(summary), c.what + ": " + run));
                }
            }
            assertAll(checks);
        }
    }

    /** What is not media fails alike from disk and over HTTP, and a truncated file plays alike. */
    @Test
    void theSameContentCheckForEverySource() throws Exception {
        byte[] text = "not a sound at all\n".repeat(50).getBytes();
        byte[] whole = Files.readAllBytes(tone(dir, "whole.wav", 2));
        byte[] truncated = Arrays.copyOf(whole, whole.length / 2);
        Files.write(dir.resolve("text.wav"), text);
        Files.write(dir.resolve("truncated.wav"), truncated);
        try (PlainServer server = new PlainServer()) {
            String textUrl = server.serve("text.wav", text);
            String truncatedUrl = server.serve("truncated.wav", truncated);
            PlayerRun textFile = PlayerRun.of(dir, "text.wav");
            PlayerRun textStream = PlayerRun.of(dir, textUrl);
            PlayerRun truncatedFile = PlayerRun.of(dir, "truncated.wav");
            PlayerRun truncatedStream = PlayerRun.of(dir, truncatedUrl);
            assertAll(
                () -> assertEquals(2, textFile.status(), textFile.toString()),
                () -> assertEquals(2, textStream.status(), textStream.toString()),
                () -> assertTrue(textFile.out().contains("text.wav: no audio or video in it"), textFile.toString()),
                () -> assertTrue(textStream.out().contains(textUrl + ": no audio or video in it"), textStream.toString()),
                () -> assertEquals(0, truncatedFile.status(), truncatedFile.toString()),
                () -> assertEquals(0, truncatedStream.status(), truncatedStream.toString()));
        }
    }

    /** A stream with neither byte ranges nor a length plays to its end, which shows its length. */
    @Test
    @Tag("decoded")
    void aStreamWithoutRangesOrLengthEndsOnItsLength() throws Exception {
        try (PlainServer server = new PlainServer()) {
            String url = server.serve("tone.ogg", Files.readAllBytes(TestMedia.file(Format.VORBIS)));
            PlayerRun run = PlayerRun.of(dir, url);
            assertEquals(0, run.status(), run.toString());
            String length = clock(TestMedia.TONE_SECONDS, TestMedia.TONE_SECONDS);
            assertTrue(run.out().contains(FULL_BAR + length + " / " + length + "  item 1/1"), run.out());
            run.assertTimeNeverGoesBack(1);
            List<Integer> shown = run.shownTenths(1);
            assertEquals((int) TestMedia.TONE_SECONDS * 10, shown.get(shown.size() - 1), "the last time shown: " + run.out());
        }
    }

    /** Without a sound device, --real-output fails as it starts, in one line of its own. */
    @Test
    void aRealOutputThatCannotStartFailsAtOnceInOneLine() throws Exception {
        assumeTrue(noSoundServerOrDevice(), "this machine has a sound device or server: the case needs none");
        tone(dir, "long.wav", 20);
        PlayerRun run = PlayerRun.of(dir, "--real-output", "long.wav");
        PlayerRun verbose = PlayerRun.of(dir, "--real-output", "--verbose", "long.wav");
        assertAll(
            () -> assertEquals(3, run.status(), run.toString()),
            () -> assertEquals(List.of("morvant-play: the sound output did not start: no sound device could be opened"),
                               run.err().lines().toList()),
            () -> assertFalse(run.out().contains("Done:"), run.out()),
            () -> assertTrue(run.shownTenths(1).stream().allMatch(t -> t < 20), "ended within 2 s: " + run.out()),
            () -> assertEquals(3, verbose.status(), verbose.toString()),
            () -> assertTrue(verbose.err().lines().count() > 1, "--verbose shows the engine's lines: " + verbose));
    }

    static boolean noSoundServerOrDevice() {
        String runtime = System.getenv("XDG_RUNTIME_DIR");
        return !Files.exists(Path.of("/dev/snd")) && System.getenv("PULSE_SERVER") == null
               && (runtime == null || !Files.exists(Path.of(runtime, "pulse", "native")));
    }

    /** Ctrl-C ends the player with the shell's status for SIGINT. */
    @Test
    void anInterruptEndsWithStatus130() throws Exception {
        assumeTrue(!sigintIgnored(), "SIGINT is ignored here (a background job): the player would not see it");
        tone(dir, "long.wav", 20);
        Process p = PlayerRun.start(dir, "long.wav");
        try {
            assertTrue(Fixtures.eventually(() -> {
                try {
                    return Files.readString(dir.resolve("out.txt")).contains("] 0:01 / 0:20");
                } catch (java.io.IOException e) {
                    return false;
                }
            }, 30_000), "the player plays");
            Process kill = new ProcessBuilder("kill", "-INT", Long.toString(p.pid())).inheritIO().start();
            assertTrue(kill.waitFor(10, TimeUnit.SECONDS) && kill.exitValue() == 0, "kill -INT");
            assertTrue(p.waitFor(PlayerRun.RUN_LIMIT_S, TimeUnit.SECONDS), "the player ends");
            assertEquals(130, PlayerRun.finished(dir, p).status());
        } finally {
            p.destroyForcibly();
        }
    }

    /** This JVM, and so the player it starts, ignores SIGINT (a job started in the background). */
    static boolean sigintIgnored() throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("SigIgn:")) return (Long.parseLong(line.substring(7).trim(), 16) & 0x2) != 0;
        }
        return false;
    }
}
