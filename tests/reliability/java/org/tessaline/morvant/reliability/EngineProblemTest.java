package org.tessaline.morvant.reliability;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Predicate;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;
import org.tessaline.morvant.tests.EngineProbe;
import org.tessaline.morvant.tests.MorvantLibraries;

/**
 * MorvantLoader.engineProblem, which tells why a file is not an engine that the bridge loads and
 * drives, on each kind of file: the start of its answer, or null for the engines (also one that
 * lacks an entry point, or whose other entry points are data). A FIFO is told without being
 * opened.
 */
class EngineProblemTest {
    static final String NOT_AN_ENGINE = "it loads, but it is not an engine library: it defines none of the"
                                        + " engine's entry points";

    @TempDir Path dir;

    static Predicate<String> startsWith(String text) {
        return p -> p != null && p.startsWith(text);
    }

    static Predicate<String> holds(String text) {
        return p -> p != null && p.contains(text);
    }

    @Test
    void eachFileIsToldApart() throws Exception {
        Path text = Files.writeString(dir.resolve("engine.txt"), "not a library\n");
        Path folder = Files.createDirectory(dir.resolve("folder"));
        Path fifo = dir.resolve("fifo.so");
        CheckedLoadTest.mkfifo(fifo);
        Path broken = Files.createSymbolicLink(dir.resolve("broken.so"), dir.resolve("gone.so"));
        // What the answer starts with, or holds (the JVM's own words), or null.
        Map<String, Predicate<String>> expected = new LinkedHashMap<>();
        expected.put(dir.resolve("missing.so").toString(), startsWith("no such file"));
        expected.put(broken.toString(), startsWith("no such file (a broken link)"));
        expected.put(folder.toString(), startsWith("is a directory"));
        expected.put(fifo.toString(), startsWith("not a regular file"));
        expected.put(text.toString(), startsWith("not a shared library (no ELF header)"));
        expected.put(MorvantLibraries.path("morvant.engine.missingdependency"), holds("cannot open shared object file"));
        // Built with -z now, as the tree builds: the JVM's loader binds it at once too.
        expected.put(MorvantLibraries.path("morvant.engine.undefinedsymbol"), holds("undefined symbol: MorvantTestMissingFunction"));
        expected.put(MorvantLibraries.path("morvant.engine.noentries"), startsWith(NOT_AN_ENGINE));
        expected.put(MorvantLibraries.path("morvant.engine.borrowsentries"), startsWith(NOT_AN_ENGINE));
        expected.put(EngineProbe.RECORDING, p -> p == null);
        expected.put(MorvantLibraries.path("morvant.engine.noindex"), p -> p == null);
        expected.put(MorvantLibraries.path("morvant.engine.dataentries"), p -> p == null);
        List<Executable> checks = new ArrayList<>();
        for (Map.Entry<String, Predicate<String>> e : expected.entrySet()) {
            String problem = MorvantLoader.engineProblem(e.getKey());
            checks.add(() -> assertTrue(e.getValue().test(problem), e.getKey() + ": " + problem));
        }
        assertAll(checks);
    }
}
