package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.reflect.Field;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;
import org.tessaline.sabrelin.Sabrelin;

/**
 * Child JVMs for MorvantLoader's tests: they see only the test jar and morvant-all-platforms.jar,
 * an empty java.library.path and none of this JVM's "morvant." properties; their cache folder
 * ($XDG_CACHE_HOME) is {@code <dir>/cache} and their java.io.tmpdir {@code <dir>/tmp} unless a
 * test says otherwise.
 */
final class LoaderRuns {
    static final int EXIT_NOT_LOADED = 3;
    /** What the attacker's library writes when it is loaded. */
    static final String ATTACKER_MARK = "THE ATTACKER'S LIBRARY RAN";

    final Path dir;

    LoaderRuns(Path dir) {
        this.dir = dir;
    }

    /**
     * A child's main. Its words: {@code arch=A} pretends os.arch A; {@code set=NAME=VALUE} sets a
     * system property (VALUE with {@code \}{@code uXXXX} escapes, which no command line mangles);
     * {@code unknown-user} makes the loader's source of this process's user unreadable; {@code
     * system-load=FILE} loads FILE with System.load first, as an application may; {@code
     * first=morvant} or {@code first=sabrelin} makes a native of that class the first use, with no
     * call of the loader before it. Otherwise it loads through the loader, then calls a native
     * through the loaded library. An error is printed, then what a second use of Morvant gives.
     */
    static final class Child {
        public static void main(String[] args) throws Exception {
            String first = "loader";
            for (String a : args) {
                if (a.startsWith("arch=")) System.setProperty("os.arch", a.substring(5));
                if (a.startsWith("set=")) {
                    String[] p = a.substring(4).split("=", 2);
                    System.setProperty(p[0], unescape(p[1]));
                }
                if (a.equals("unknown-user")) {
                    Field hook = Class.forName("org.tessaline.ihm.mediaplayer.WVLC.UserFolder")
                        .getDeclaredField("processFolder");
                    hook.setAccessible(true);
                    hook.set(null, "/nonexistent/proc/self");
                }
                if (a.startsWith("system-load=")) System.load(a.substring("system-load=".length()));
                if (a.startsWith("first=")) first = a.substring("first=".length());
            }
            try {
                if (first.equals("morvant")) {
                    System.out.println("VLC_Create " + Morvant.VLC_Create());
                } else if (first.equals("sabrelin")) {
                    new Sabrelin().Sabrelin_init();
                    System.out.println("Sabrelin_init");
                }
                System.out.println("loaded " + MorvantLoader.load());
            } catch (UnsatisfiedLinkError e) {
                System.out.println("error " + e.getMessage());
                try {
                    Morvant.VLC_Create();
                    System.out.println("then no error");
                } catch (Throwable again) {
                    System.out.println("then " + again.getClass().getName());
                }
                System.exit(EXIT_NOT_LOADED);
            }
            if (first.equals("loader")) System.out.println("VLC_Create " + Morvant.VLC_Create());
        }

        static String unescape(String s) {
            StringBuilder b = new StringBuilder();
            for (int i = 0; i < s.length(); i++) {
                if (s.startsWith("\\u", i)) {
                    b.append((char) Integer.parseInt(s.substring(i + 2, i + 6), 16));
                    i += 5;
                } else {
                    b.append(s.charAt(i));
                }
            }
            return b.toString();
        }
    }

    /** A child run: extra JVM options, environment (over the defaults), a wrapper command. */
    ChildJvm.Result run(List<String> wrapper, Map<String, String> environment, List<String> jvmArgs,
            String... args) throws IOException, InterruptedException {
        return run(Child.class, List.of(PlatformJars.platformsJar().toString()), wrapper, environment, jvmArgs, args);
    }

    /** As above, with another main class of the test jar, the class path after it given. */
    ChildJvm.Result run(Class<?> main, List<String> classPath, List<String> wrapper, Map<String, String> environment,
            List<String> jvmArgs, String... args) throws IOException, InterruptedException {
        Path empty = Files.createDirectories(dir.resolve("empty"));
        Files.createDirectories(dir.resolve("tmp"));
        List<String> all = new ArrayList<>(List.of("-Djava.library.path=" + empty, "-Djava.io.tmpdir=" + dir.resolve("tmp")));
        all.addAll(jvmArgs);
        Map<String, String> env = new HashMap<>(Map.of("XDG_CACHE_HOME", dir.resolve("cache").toString()));
        env.putAll(environment);
        List<String> path = new ArrayList<>(List.of(ChildJvm.location(main)));
        path.addAll(classPath);
        ChildJvm.Result r = ChildJvm.run(false, ChildJvm.DEFAULT_TIMEOUT, wrapper, env, all, path, main.getName(), args);
        assertEquals(List.of(), r.jniWarnings(), r.report());
        assertFalse(r.output().contains(ATTACKER_MARK), r.report());
        return r;
    }

    ChildJvm.Result run(List<String> jvmArgs, String... args) throws IOException, InterruptedException {
        return run(List.of(), Map.of(), jvmArgs, args);
    }

    /** The version's folder name: morvant-<version>-<start of the hash>. */
    static String versionFolder() throws IOException {
        PlatformJars.Entry e = PlatformJars.ownEntry();
        return "morvant-" + e.version() + "-" + e.sha256().substring(0, 32);
    }

    /** The file in the folder {@code base} (morvant.unpack.dir, or a cache's morvant) that the jar's library is unpacked to. */
    static Path unpacked(Path base) throws IOException {
        return base.resolve(versionFolder()).resolve(PlatformJars.ownEntry().file());
    }

    /** The unpacked file in the default cache folder of a run. */
    Path cached() throws IOException {
        return unpacked(dir.resolve("cache").resolve("morvant"));
    }

    static void assertLoaded(ChildJvm.Result r, String from) {
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of("loaded " + from, "VLC_Create -1"), r.lines(), r.report());
    }

    /**
     * That the run loaded the jar's library from a folder of its own under its java.io.tmpdir
     * ({@code tmp}), which is gone after it.
     */
    static void assertLoadedFromAFolderOfTheRun(ChildJvm.Result r, Path tmp) throws IOException {
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(2, r.lines().size(), r.report());
        String line = r.lines().get(0);
        String prefix = "loaded " + tmp.toRealPath() + "/morvant-run-";
        assertTrue(line.startsWith(prefix) && line.endsWith("/" + PlatformJars.ownEntry().file()), r.report());
        assertEquals("VLC_Create -1", r.lines().get(1), r.report());
        Path folder = Path.of(line.substring("loaded ".length())).getParent();
        assertFalse(Files.exists(folder, LinkOption.NOFOLLOW_LINKS), "the folder of the run is removed once loaded");
    }

    /** That the run failed and its error holds each part. */
    static void assertNotLoaded(ChildJvm.Result r, String... parts) {
        assertEquals(EXIT_NOT_LOADED, r.exitCode(), r.report());
        for (String part : parts) assertTrue(r.output().contains(part), "\"" + part + "\" in:\n" + r.report());
    }
}
