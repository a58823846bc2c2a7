package org.tessaline.morvant.reliability;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.tessaline.morvant.tests.ChildJvm;
import org.tessaline.morvant.tests.EngineProbe;
import org.tessaline.morvant.tests.MorvantLibraries;

/**
 * The loader is handed only the file that was checked: no FIFO reached through a link swapped
 * between the check and the load, through a token that the loader replaces ($ORIGIN) or through
 * its search for a bare name; and an entry point must be code. Each case runs in a child JVM, and
 * must end within {@link #HOSTILE} of the JVM's start-up (which a loaded machine can stretch on
 * its own): a load that blocks freezes the whole JVM (every native waits behind the loader's
 * lock), and a data symbol called as code kills it. A child that outlives {@link #KILLED} is
 * killed.
 */
class CheckedLoadTest {
    static final String ENGINE = EngineProbe.RECORDING;
    /** What the recording engine's VLC_Create answers; the origin engines answer 4242. */
    static final int RECORDING = 100, ORIGIN = 4242;
    static final Duration HOSTILE = Duration.ofSeconds(5);
    /** A JVM of another processor starts through its launcher, an emulator among them: more time. */
    static final Duration KILLED = Duration.ofSeconds(System.getProperty("morvant.test.launcher", "").isEmpty() ? 60 : 180);

    @TempDir Path dir;

    static void mkfifo(Path fifo) throws IOException, InterruptedException {
        Process p = new ProcessBuilder("mkfifo", fifo.toString()).inheritIO().start();
        assertTrue(p.waitFor(30, TimeUnit.SECONDS) && p.exitValue() == 0, "mkfifo " + fifo);
    }

    static ChildJvm.Result child(Path folder, Map<String, String> environment, String... args)
            throws IOException, InterruptedException {
        ChildJvm.Result r = ChildJvm.run(KILLED, List.of(), ChildJvm.classPath(InChild.class), folder, environment,
            InChild.class.getName(), args);
        assertFalse(r.timedOut(), r.report());
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of(), r.jniWarnings(), r.report());
        String took = r.lines().stream().filter(l -> l.matches("took \\d+ ms")).findFirst().orElseThrow();
        assertTrue(Long.parseLong(took.replaceAll("\\D", "")) < HOSTILE.toMillis(), r.report());
        return r;
    }

    /** Loads each path in a child JVM and checks "PATH -> RESULT, VLC_Create -> ANSWER" for each. */
    static void expectLoads(Path folder, Map<String, String> environment, Map<String, String> expected)
            throws IOException, InterruptedException {
        List<String> args = new ArrayList<>(List.of("load-create"));
        args.addAll(expected.keySet());
        ChildJvm.Result r = child(folder, environment, args.toArray(String[]::new));
        assertEquals(expected.entrySet().stream().map(e -> e.getKey() + " -> " + e.getValue()).toList(),
            r.lines().stream().filter(l -> l.contains(" -> ")).toList(), r.report());
    }

    static String loaded(int answer) {
        return "1, VLC_Create -> " + answer;
    }

    static final String REFUSED = "0, VLC_Create -> -1";

    /**
     * A link flipped between the library and a FIFO while it is loaded under ever new spellings
     * (so that the loader cannot answer from what it has loaded): every load that succeeds loaded
     * the library, and none blocks.
     */
    @Test
    void aLinkSwappedToAFifoIsNeverOpenedByTheLoader() throws Exception {
        mkfifo(dir.resolve("fifo"));
        ChildJvm.Result r = child(null, Map.of(), "swap", dir.toString(), ENGINE, "2000");
        String line = r.lines().stream().filter(l -> l.startsWith("loads ")).findFirst().orElseThrow();
        String[] counts = line.replaceAll("[^0-9 ]", "").trim().split(" +");
        assertTrue(Integer.parseInt(counts[0]) > 0, line);
        assertEquals(counts[0], counts[1], line);
        assertEquals("0", counts[2], line);
    }

    /**
     * Paths that name a FIFO only once the loader has replaced $ORIGIN with its own folder (that of
     * libmorvant): seen from the working folder, where a folder is literally named "$ORIGIN", the
     * same path names a regular library. The other tokens are refused alike, and so is a library
     * in a folder literally named as a token.
     */
    @Test
    void dynamicStringTokensAreRefused() throws Exception {
        Path fifo = dir.resolve("fifo.so");
        mkfifo(fifo);
        Path loaderOrigin = Path.of(MorvantLibraries.path("morvant.library")).toRealPath().getParent();
        Path relative = loaderOrigin.relativize(fifo.toRealPath());
        int ups = 0;
        while (relative.getName(ups).toString().equals("..")) ups++;
        Path tail = relative.subpath(ups, relative.getNameCount());
        // The working folder lies ups - 1 below a folder x, which holds a library at the tail.
        Path x = dir.resolve("x");
        Files.createDirectories(x.resolve(tail).getParent());
        Files.copy(Path.of(ENGINE), x.resolve(tail));
        Path working = x;
        for (int i = 1; i < ups; i++) working = working.resolve("w");
        Map<String, String> expected = new LinkedHashMap<>();
        for (String token : List.of("$ORIGIN", "${ORIGIN}", "$LIB", "${LIB}", "$PLATFORM", "${PLATFORM}")) {
            Path literal = Files.createDirectories(working.resolve(token));
            Files.copy(Path.of(ENGINE), literal.resolve("engine.so"));
            expected.put(token + "/" + relative, REFUSED);
            expected.put(literal.resolve("engine.so").toString(), REFUSED);
        }
        // The library that the checks saw, by its own path.
        expected.put(x.resolve(tail).toString(), loaded(RECORDING));
        expectLoads(working, Map.of(), expected);
    }

    /**
     * A regular library loads by every spelling: absolute, relative, with "." folders, through a
     * link, by a bare name (looked up as the loader would, here in LD_LIBRARY_PATH); engines that
     * find their dependency through $ORIGIN in their run path load and work. A bare name whose
     * first file found is a FIFO is refused, unless an engine already loaded carries it as its
     * SONAME: that engine is the answer, and the FIFO is never opened.
     */
    @Test
    void eachSpellingLoadsWhatItNamesAndNoFifo() throws Exception {
        Path fifos = Files.createDirectories(dir.resolve("fifos"));
        Path libraries = Files.createDirectories(dir.resolve("libraries"));
        mkfifo(fifos.resolve("libmorvant-fifo.so"));
        String soname = Path.of(ENGINE).getFileName().toString();  // CMake's SONAME
        mkfifo(fifos.resolve(soname));
        Files.copy(Path.of(ENGINE), libraries.resolve("libmorvant-fifo.so"));
        Files.copy(Path.of(ENGINE), libraries.resolve("libmorvant-found.so"));
        Files.createSymbolicLink(dir.resolve("link.so"), Path.of(ENGINE));
        Map<String, String> expected = new LinkedHashMap<>();
        expected.put(ENGINE, loaded(RECORDING));
        expected.put("libraries/libmorvant-found.so", loaded(RECORDING));
        expected.put("./libraries/././libmorvant-found.so", loaded(RECORDING));
        expected.put(dir + "/.//libraries/../link.so", loaded(RECORDING));
        expected.put("libmorvant-fifo.so", REFUSED);
        expected.put(soname, loaded(RECORDING));
        // Under the launcher of another processor's JVM (its own loader), LD_LIBRARY_PATH is not
        // the loader's search path.
        if (System.getProperty("morvant.test.launcher", "").isEmpty()) {
            expected.put("libmorvant-found.so", loaded(RECORDING));
        }
        expected.put("libmorvant-nowhere.so", REFUSED);
        expected.put("link.so", REFUSED);  // a bare name: the search does not look in the working folder
        expected.put(MorvantLibraries.path("morvant.engine.originrunpath"), loaded(ORIGIN));
        expected.put(MorvantLibraries.path("morvant.engine.originrpath"), loaded(ORIGIN));
        expectLoads(dir, Map.of("LD_LIBRARY_PATH", fifos + ":" + libraries), expected);
    }

    /** Data symbols under entry-point names answer -1; the code entry point beside them answers. */
    @Test
    void dataSymbolsAreNoEntryPoints() throws Exception {
        String engine = MorvantLibraries.path("morvant.engine.dataentries");
        ChildJvm.Result r = child(null, Map.of(), "entries", engine);
        assertEquals(List.of(engine + " -> 1", "VLC_Play -> 8", "VLC_Stop -> -1", "VLC_Pause -> -1",
            "VLC_PlaylistClear -> -1"), r.lines().stream().filter(l -> l.contains(" -> ")).toList(), r.report());
    }
}
