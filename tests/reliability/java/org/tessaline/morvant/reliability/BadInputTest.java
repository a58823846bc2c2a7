package org.tessaline.morvant.reliability;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.tests.ChildJvm;
import org.tessaline.morvant.tests.DecodedStrings;
import org.tessaline.morvant.tests.EngineProbe;
import org.tessaline.morvant.tests.MachineMemory;
import org.tessaline.morvant.tests.MorvantLibraries;
import org.tessaline.sabrelin.Sabrelin;

/**
 * Every native that takes an object, given what a careless or hostile caller
 * may pass, with the recording engine loaded and with no engine loaded. The
 * JVM must survive; each call gives its documented result or a clear Java
 * exception, and leaves nothing pending (a pending exception would surface
 * here as a throw).
 */
class BadInputTest {
    static final String ENGINE = EngineProbe.RECORDING;
    static final int MB = 1 << 20;
    /** 9 Mi units: 18 MB as UTF-16 and as UTF-8, 9 MB in windows-1252. */
    static final String LONG = "é€x".repeat(3 * MB);
    static final String ODD = "a\uD800b\uDC00c\u0000d\uDBFF\uDFFF\uFFFF";
    static final int MIN = Integer.MIN_VALUE;
    static final int MAX = Integer.MAX_VALUE;

    /** What the engine answers for each string-taking entry point. */
    static final int INIT = 4001, ADD_TARGET = 4002, VARIABLE_SET = 4003;

    @BeforeAll
    static void load() {
        MorvantLibraries.load();
    }

    @AfterEach
    void resetEngine() {
        EngineProbe.reset(ENGINE);
    }

    enum Engine { LOADED, NOT_LOADED }

    /**
     * Expected: an exception class, or an int result when loaded (-1 when not).
     * The engine reads {@code slots} slots of each vector: every array here has
     * three elements, whatever count the call claims.
     */
    record Row(String name, Callable<Integer> call, Object loaded, int slots) {}

    static Row row(String name, Callable<Integer> call, Object loaded) {
        return new Row(name, call, loaded, 3);
    }

    static String[] three(String a, String b, String c) {
        return new String[] {a, b, c};
    }

    static List<Row> rows() {
        List<Row> rows = new ArrayList<>();
        Class<?> npe = NullPointerException.class;
        // Null strings and arrays.
        rows.add(row("Init null options", () -> Morvant.VLC_Init(1, 3, null), npe));
        rows.add(row("AddTarget null target", () -> Morvant.VLC_AddTarget(1, null, three("a", "b", "c"), 3, 0, 0), npe));
        rows.add(row("AddTarget null options", () -> Morvant.VLC_AddTarget(1, "t", null, 3, 0, 0), npe));
        rows.add(row("AddTarget null both", () -> Morvant.VLC_AddTarget(1, null, null, 3, 0, 0), npe));
        rows.add(row("VariableSet null name", () -> Morvant.VLC_VariableSet(1, null, 5), npe));
        rows.add(row("VariableGet null name", () -> Morvant.VLC_VariableGet(1, null), npe));
        rows.add(row("VariableSetString null name", () -> Morvant.VLC_VariableSetString(1, null, "v"), npe));
        rows.add(row("VariableSetString null value", () -> Morvant.VLC_VariableSetString(1, "n", null), npe));
        // Null elements become null slots; the engine is still called.
        rows.add(row("Init null elements", () -> Morvant.VLC_Init(1, 3, three(null, "b", null)), INIT));
        rows.add(row("Init all null", () -> Morvant.VLC_Init(1, 3, new String[3]), INIT));
        rows.add(row("AddTarget null elements", () -> Morvant.VLC_AddTarget(1, "t", three(null, null, "c"), 3, 0, 0), ADD_TARGET));
        rows.add(new Row("Init empty", () -> Morvant.VLC_Init(1, 0, new String[0]), INIT, 0));
        rows.add(new Row("AddTarget empty", () -> Morvant.VLC_AddTarget(1, "", new String[0], 0, 0, 0), ADD_TARGET, 0));
        // Very long strings, in every string argument.
        rows.add(row("Init long option", () -> Morvant.VLC_Init(1, 3, three(LONG, "b", LONG)), INIT));
        rows.add(row("AddTarget long target and option", () -> Morvant.VLC_AddTarget(1, LONG, three("a", LONG, "c"), 3, 0, 0), ADD_TARGET));
        rows.add(row("VariableSet long name", () -> Morvant.VLC_VariableSet(1, LONG, 5), VARIABLE_SET));
        rows.add(row("VariableGet long name", () -> Morvant.VLC_VariableGet(1, LONG), 0));
        rows.add(row("VariableSetString long both", () -> Morvant.VLC_VariableSetString(1, LONG, LONG), VARIABLE_SET));
        // Lone surrogates, U+0000, a noncharacter, the empty string.
        rows.add(row("Init odd options", () -> Morvant.VLC_Init(1, 3, three(ODD, "", "\u0000")), INIT));
        rows.add(row("AddTarget odd", () -> Morvant.VLC_AddTarget(1, ODD, three("\uDC00", "", ODD), 3, 0, 0), ADD_TARGET));
        rows.add(row("VariableSet odd name", () -> Morvant.VLC_VariableSet(1, ODD, 5), VARIABLE_SET));
        rows.add(row("VariableGet odd name", () -> Morvant.VLC_VariableGet(1, ODD), 0));
        rows.add(row("VariableSetString odd", () -> Morvant.VLC_VariableSetString(1, ODD, "\uD800"), VARIABLE_SET));
        rows.add(row("VariableSetString empty", () -> Morvant.VLC_VariableSetString(1, "", ""), VARIABLE_SET));
        // Extreme ints pass through unchecked, save a count beyond the array,
        // which would have the engine read past the vector.
        Class<?> iae = IllegalArgumentException.class;
        rows.add(row("Init extreme count", () -> Morvant.VLC_Init(MIN, MAX, three("a", "b", "c")), iae));
        rows.add(row("Init negative count", () -> Morvant.VLC_Init(MAX, MIN, three("a", "b", "c")), INIT));
        rows.add(row("AddTarget extreme ints", () -> Morvant.VLC_AddTarget(MIN, "t", three("a", "b", "c"), MIN, MAX, -1), ADD_TARGET));
        rows.add(row("AddTarget extreme option count", () -> Morvant.VLC_AddTarget(MIN, "t", three("a", "b", "c"), MAX, 0, 0), iae));
        rows.add(row("VariableSet extreme", () -> Morvant.VLC_VariableSet(MIN, "n", MIN), VARIABLE_SET));
        rows.add(row("VariableGet extreme", () -> Morvant.VLC_VariableGet(MAX, "n"), 0));
        return rows;
    }

    static Stream<Arguments> cases() {
        return Stream.of(Engine.values()).flatMap(e -> rows().stream().map(r -> Arguments.of(e, r.name(), r)));
    }

    static void prepare(Engine engine, Row row) {
        if (engine == Engine.LOADED) {
            assertEquals(1, Morvant.VLC_LoadLibrary(ENGINE));
            EngineProbe.reset(ENGINE);
            EngineProbe.setSlots(ENGINE, row.slots());
            EngineProbe.setResult(ENGINE, "VLC_Init", INIT);
            EngineProbe.setResult(ENGINE, "VLC_AddTarget", ADD_TARGET);
            EngineProbe.setResult(ENGINE, "VLC_VariableSet", VARIABLE_SET);
        } else {
            assertEquals(0, Morvant.VLC_LoadLibrary("/"));
        }
    }

    @ParameterizedTest(name = "{0}: {1}")
    @MethodSource("cases")
    void badInputGivesTheDocumentedResultOrAClearException(Engine engine, String name, Row row)
            throws Exception {
        prepare(engine, row);
        if (engine == Engine.NOT_LOADED) {
            // The entry point is looked up first: nothing is converted or thrown.
            assertEquals(-1, row.call().call());
        } else if (row.loaded() instanceof Class<?> thrown) {
            Exception e = assertThrows(Exception.class, () -> row.call().call());
            assertEquals(thrown, e.getClass());
            assertEquals(-1, callAgainWithoutFault());
        } else {
            assertEquals(row.loaded(), row.call().call());
        }
        // The bridge still works afterwards.
        if (engine == Engine.LOADED) assertEquals(100, Morvant.VLC_Create());
    }

    /** After a thrown exception the next call must run normally. */
    static int callAgainWithoutFault() {
        EngineProbe.setResult(ENGINE, "VLC_TimeGet", -1);
        return Morvant.VLC_TimeGet(1);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("loadPaths")
    void loadLibraryWithBadPaths(String name, String path, int loaded) {
        assertEquals(0, Morvant.VLC_LoadLibrary("/"));
        assertEquals(loaded, Morvant.VLC_LoadLibrary(path));
        assertEquals(loaded == 1 ? 100 : -1, Morvant.VLC_Create());
    }

    static Stream<Arguments> loadPaths() {
        return Stream.of(
            Arguments.of("long", "/" + "x".repeat(32 * MB), 0),
            Arguments.of("odd characters", "/nonexistent/" + ODD + ".so", 0),
            Arguments.of("lone surrogate", "/tmp/\uD800.so", 0),
            // The loader would see the path cut short at the U+0000 and load
            // another file than the one named: refused.
            Arguments.of("U+0000 after the path", ENGINE + "\u0000/x", 0),
            Arguments.of("U+0000 at the start", "\u0000" + ENGINE, 0));
    }

    /**
     * Only regular files reach the loader: opening a FIFO, or standard input as a pipe, blocks
     * inside the loader while it holds its lock, and with it every thread of the JVM. The loads run
     * in a child JVM that is killed should one block, so a regression cannot hang the suite.
     */
    @Test
    void nonRegularFilesLoadNothingAndNeverBlock(@TempDir Path dir) throws Exception {
        Path fifo = dir.resolve("engine.so");
        Process mkfifo = new ProcessBuilder("mkfifo", fifo.toString()).inheritIO().start();
        assertTrue(mkfifo.waitFor(30, java.util.concurrent.TimeUnit.SECONDS) && mkfifo.exitValue() == 0, "mkfifo");
        Map<String, Integer> loaded = new LinkedHashMap<>();
        loaded.put(fifo.toString(), 0);
        loaded.put(Files.createSymbolicLink(dir.resolve("fifo-link.so"), fifo).toString(), 0);
        loaded.put("/dev/stdin", 0);  // the child's standard input is a pipe that stays open
        loaded.put("/dev/null", 0);
        loaded.put("/dev/zero", 0);
        // A link to a regular file is followed.
        loaded.put(Files.createSymbolicLink(dir.resolve("engine-link.so"), Path.of(ENGINE)).toString(), 1);
        List<String> args = new ArrayList<>(List.of("load"));
        args.addAll(loaded.keySet());
        ChildJvm.Result r = ChildJvm.run(ChildJvm.DEFAULT_TIMEOUT, List.of(), ChildJvm.classPath(InChild.class),
            InChild.class.getName(), args.toArray(String[]::new));
        assertFalse(r.timedOut(), r.report());
        assertEquals(loaded.entrySet().stream().map(e -> e.getKey() + " -> " + e.getValue()).toList(),
            r.lines().stream().filter(l -> l.contains(" -> ")).toList(), r.report());
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of(), r.jniWarnings(), r.report());
    }

    /** How long a giant case waits for another test tree's to end, and why it is skipped then. */
    static final Duration GIANT_PATIENCE = Duration.ofSeconds(90);
    static final String GIANT_BUSY = "skipped: another test run's giant case held the machine (90 s waited in this run)";

    /** The big strings' tests run in one mode, windows-1252: twice would cost without telling more. */
    static void assumeWindows1252Run() {
        assumeTrue("Cp1252".equals(System.getProperty("sun.jnu.encoding")), "skipped: runs in the windows-1252 run");
    }

    /**
     * A target or option whose modified UTF-8 form exceeds 2^31-1 bytes cannot be handed over
     * whole: refused with a clear exception, the engine not called. Needs a heap of 2^30 bytes
     * for the string, in a child JVM of its own. Modified UTF-8 does not depend on the mode.
     */
    @Test
    void stringsBeyondTheModifiedUtf8LimitAreRefused() throws Exception {
        assumeWindows1252Run();
        ChildJvm.Result r = MachineMemory.alone(GIANT_PATIENCE, () -> {
            String shortOf = MachineMemory.shortOf(2560 * MachineMemory.MIB);
            assumeTrue(shortOf == null, shortOf);
            return ChildJvm.run(ChildJvm.DEFAULT_TIMEOUT, List.of("-Xmx1200m", "-Xmn32m", "-XX:+UseSerialGC"),
                ChildJvm.classPath(InChild.class), InChild.class.getName(), "huge-utf8");
        });
        assumeTrue(r != null, GIANT_BUSY);
        assumeTrue(r.exitCode() != InChild.NO_MEMORY && !r.output().contains("Could not reserve"),
            "skipped: the child JVM could not have a heap of 1200 MiB:\n" + r.output());
        assertEquals(List.of("target threw java.lang.IllegalArgumentException",
            "option threw java.lang.IllegalArgumentException", "engine heard 0 calls", "afterwards returned 119"),
            r.lines().stream().filter(l -> l.matches("\\w+ (threw|returned|heard) .*")).toList(), r.report());
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of(), r.jniWarnings(), r.report());
    }

    /** The edges below the limit: 2^31-2 and 2^31-1 bytes, as a target and as an option. */
    static Stream<Arguments> modifiedUtf8Edges() {
        return Stream.of(2147483646L, 2147483647L)
            .flatMap(bytes -> Stream.of(Arguments.of(bytes, "target"), Arguments.of(bytes, "option")));
    }

    /**
     * A target or option of 2^31-2 or 2^31-1 bytes in modified UTF-8 reaches the engine whole, its
     * last byte included (the JNI's own conversion of the whole string would drop it at 2^31-1).
     * Each in a child JVM of its own, with a heap for the string and its copy (the odd byte is
     * appended) and the 2 GiB the engine is handed and keeps.
     */
    @ParameterizedTest(name = "{0} bytes as {1}")
    @MethodSource("modifiedUtf8Edges")
    void stringsAtTheModifiedUtf8LimitArriveWhole(long bytes, String kind) throws Exception {
        assumeWindows1252Run();
        // Its 2^30 units through the instrumented measuring loop would take minutes; the races
        // this tree looks for are not here.
        assumeFalse(MachineMemory.underThreadSanitizer(), "skipped under ThreadSanitizer");
        // The string's heap and the 2 GiB buffer do not fit one 32-bit address space.
        assumeFalse("32".equals(System.getProperty("sun.arch.data.model")), "skipped: a 32-bit process");
        ChildJvm.Result r = MachineMemory.alone(GIANT_PATIENCE, () -> {
            String shortOf = MachineMemory.shortOf(5120 * MachineMemory.MIB);
            assumeTrue(shortOf == null, shortOf);
            return ChildJvm.run(ChildJvm.DEFAULT_TIMEOUT, List.of("-Xmx2200m", "-Xmn32m", "-XX:+UseSerialGC"),
                ChildJvm.classPath(InChild.class), InChild.class.getName(), "edge-utf8", Long.toString(bytes), kind);
        });
        assumeTrue(r != null, GIANT_BUSY);
        assumeTrue(r.exitCode() != InChild.NO_MEMORY && !r.output().contains("Could not reserve"),
            "skipped: the child JVM could not have a heap of 2200 MiB:\n" + r.output());
        String edge = "#" + bytes + ":" + (bytes % 2 == 0 ? "C3A9" : "A961");
        String heard = kind.equals("target") ? "VLC_AddTarget 1 " + edge + " [0] 0 0 0"
            : "VLC_AddTarget 1 #1:74 [2] #1:6F " + edge + " 2 0 0";
        assertEquals(List.of("call returned 119", "engine heard " + heard),
            r.lines().stream().filter(l -> l.startsWith("call ") || l.startsWith("engine heard")).toList(), r.report());
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of(), r.jniWarnings(), r.report());
    }

    /**
     * A Java string with a unit above U+00FF holds at most 2^30-1 units. windows-1252 bytes 0x80
     * to 0x9F become such units: 2^30 of them give OutOfMemoryError, as other too-long inputs do.
     * (In the general mode the JVM's own byte array of them would fail first.)
     */
    @Test
    void nativeStringsBeyondTheJavaStringLimitGiveOutOfMemoryError() {
        assumeWindows1252Run();
        String shortOf = MachineMemory.shortOf(1536 * MachineMemory.MIB);
        assumeTrue(shortOf == null, shortOf);
        try {
            DecodedStrings.newStringPlatformOfRepeated((byte) 0x80, 1 << 30);
            throw new AssertionError("a string of 2^30 units above U+00FF was made");
        } catch (IllegalStateException e) {
            assumeTrue(false, "skipped: " + e.getMessage());
        } catch (OutOfMemoryError expected) {
            // The refusal; nothing else may have been thrown.
        }
    }

    @Test
    void loadLibraryWithNullThrowsAndAnswersZero() {
        assertEquals(1, Morvant.VLC_LoadLibrary(ENGINE));
        assertThrows(NullPointerException.class, () -> Morvant.VLC_LoadLibrary(null));
        assertEquals(-1, Morvant.VLC_Create());
    }

    @Test
    void sabrelinTakesAnything() {
        Sabrelin s = new Sabrelin();
        s.Sabrelin_init();
        s.Sabrelin_sendImage(null, -1, MIN);
        s.Sabrelin_sendImage(new int[0], MAX, MAX);
        s.Sabrelin_sendImage(new int[4 * MB], 0, 0);
    }
}
