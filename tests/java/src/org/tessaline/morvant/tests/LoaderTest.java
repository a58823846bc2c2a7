package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.tests.LoaderRuns.assertLoaded;
import static org.tessaline.morvant.tests.LoaderRuns.assertLoadedFromAFolderOfTheRun;
import static org.tessaline.morvant.tests.LoaderRuns.assertNotLoaded;
import static org.tessaline.morvant.tests.LoaderRuns.unpacked;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;

/**
 * MorvantLoader in child JVMs (see {@link LoaderRuns}): the jar's own library in the user's cache
 * folder, the property override, java.library.path, a platform the jar lacks, JVMs unpacking at
 * once, a reused folder whose file was changed, a cache folder that cannot be used (a folder of the
 * run instead), a morvant.unpack.dir that cannot be used (its error), leftovers of killed JVMs.
 */
@Tag("loader")
class LoaderTest {
    @TempDir Path dir;
    LoaderRuns runs;

    @BeforeEach
    void setUp() {
        runs = new LoaderRuns(dir);
    }

    @Test
    void theJarCarriesThisJvmsPlatform() throws IOException {
        assertEquals(List.of(MorvantLoader.platform()), PlatformJars.carried(PlatformJars.platformsJar()));
    }

    @Test
    void unpacksTheJarsLibraryOnceIntoTheUsersCacheFolderAndReusesIt() throws Exception {
        Path file = runs.cached();
        assertLoaded(runs.run(List.of()), file.toString());
        for (Path folder : List.of(file.getParent(), file.getParent().getParent())) {
            assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(folder)), folder.toString());
        }
        assertEquals(PlatformJars.ownEntry().sha256(), PlatformJars.sha256(file));
        Object key = Files.readAttributes(file, "unix:ino").get("ino");
        assertLoaded(runs.run(List.of()), file.toString());
        assertEquals(key, Files.readAttributes(file, "unix:ino").get("ino"), "reused, not unpacked again");
        try (Stream<Path> s = Files.list(file.getParent())) {
            assertEquals(List.of(file), s.toList(), "nothing left beside the library");
        }
        try (Stream<Path> s = Files.list(dir.resolve("tmp"))) {
            assertEquals(List.of(), s.toList(), "nothing in java.io.tmpdir");
        }
    }

    /** $XDG_CACHE_HOME when absolute (as the XDG rules say), else ~/.cache (~ is user.home). */
    enum CacheSetting {
        ABSOLUTE("cache/morvant"),
        EMPTY("home/.cache/morvant"),
        RELATIVE("home/.cache/morvant");

        final String folder;

        CacheSetting(String folder) {
            this.folder = folder;
        }

        String value(Path dir) {
            return this == ABSOLUTE ? dir.resolve("cache").toString() : this == EMPTY ? "" : "relative/cache";
        }
    }

    @ParameterizedTest
    @EnumSource(CacheSetting.class)
    void theCacheFolderIsXdgCacheHomesWhenAbsoluteElseTheHomesOwn(CacheSetting setting) throws Exception {
        Files.createDirectories(dir.resolve("home"));
        ChildJvm.Result r = runs.run(List.of(), Map.of("XDG_CACHE_HOME", setting.value(dir)),
                                     List.of("-Duser.home=" + dir.resolve("home")));
        assertLoaded(r, unpacked(dir.resolve(setting.folder)).toString());
        if (setting != CacheSetting.ABSOLUTE) {
            assertEquals("rwx------", PosixFilePermissions.toString(
                                          Files.getPosixFilePermissions(dir.resolve("home/.cache"))));
        }
    }

    @Test
    void thePropertyNamesTheOneFileToLoad() throws Exception {
        String library = MorvantLibraries.path("morvant.library");
        assertLoaded(runs.run(List.of("-Dmorvant.library=" + library)), library);
        assertFalse(Files.exists(dir.resolve("cache")), "nothing unpacked");

        Path missing = dir.resolve("missing.so");
        ChildJvm.Result r = runs.run(List.of("-Dmorvant.library=" + missing));
        assertNotLoaded(r, "1. the file of the property morvant.library, " + missing + ": ");
        assertFalse(r.output().contains("2. "), "no other attempt after an explicit file:\n" + r.report());

        // A file the platform encoding (ASCII, with LC_ALL=C) cannot name: the way out is the
        // property itself, not a folder.
        r = runs.run(List.of(), Map.of("LC_ALL", "C"), List.of(), "set=morvant.library=" + dir + "/caf\\u00e9.so");
        assertNotLoaded(r, "1. the file of the property morvant.library: the path morvant.library=",
                        "cannot be held in the platform encoding",
                        "set the system property morvant.library to the file by a path it holds");
    }

    /**
     * The jar's own library comes before one on java.library.path, which might be older; the jar
     * without libraries (morvant.jar) takes the one on java.library.path.
     */
    @Test
    void theJarsLibraryComesBeforeJavaLibraryPathWhichTheThinJarUses() throws Exception {
        Path libraryDir = Path.of(MorvantLibraries.path("morvant.library")).getParent();
        List<String> path = List.of("-Djava.library.path=" + libraryDir);
        assertLoaded(runs.run(path), runs.cached().toString());
        String thinJar = ChildJvm.location(Morvant.class);
        ChildJvm.Result r = runs.run(LoaderRuns.Child.class, List.of(thinJar), List.of(), Map.of(), path);
        assertLoaded(r, "java.library.path");
        // No index: nothing tried but java.library.path, and the report says why.
        r = runs.run(LoaderRuns.Child.class, List.of(thinJar), List.of(), Map.of(), List.of());
        assertNotLoaded(r, "1. System.loadLibrary(\"morvant\") on java.library.path=",
                        "platforms in the jar: none (a jar without libraries)");
        assertFalse(r.output().contains("2. "), r.report());
    }

    /**
     * Morvant and Sabrelin load the library on their first use, with no call of the loader
     * before; a library that the application loaded itself binds their natives, and no other is
     * loaded beside it in its class loader (which the JVM would bind instead, as it lists them).
     */
    @Test
    void theClassesLoadTheLibraryOnFirstUseUnlessItBindsAlready() throws Exception {
        Path file = runs.cached();
        assertEquals(List.of("VLC_Create -1", "loaded " + file), runs.run(List.of(), "first=morvant").lines());
        assertEquals(List.of("Sabrelin_init", "loaded " + file), runs.run(List.of(), "first=sabrelin").lines());
        Files.delete(file);
        String library = MorvantLibraries.path("morvant.library");
        for (String first : new String[] {"first=morvant", "first=sabrelin", "first=loader"}) {
            ChildJvm.Result r = runs.run(List.of(), "system-load=" + library, first);
            assertEquals(0, r.exitCode(), r.report());
            assertTrue(r.lines().contains("loaded " + MorvantLoader.LOADED_BEFORE), r.report());
            assertFalse(Files.exists(file), "no second copy unpacked:\n" + r.report());
        }
    }

    /**
     * A first use when nothing loads fails with the loader's whole report, never a bare
     * UnsatisfiedLinkError; the class stays unusable in its class loader after it.
     */
    @Test
    void aFirstUseThatCannotLoadGivesTheReport() throws Exception {
        ChildJvm.Result r = runs.run(List.of(), "arch=sparcv9", "first=morvant");
        assertNotLoaded(r, "error libmorvant could not be loaded; tried:", "then java.lang.NoClassDefFoundError");
    }

    /** An error on a JVM that does not search Debian's JNI folder names the option that makes it. */
    @Test
    void theErrorNamesDebiansJniFolderWhereTheJvmDoesNotSearchIt() throws Exception {
        Assumptions.assumeFalse(MorvantLoader.platform().equals("linux-arm"),
                                "linux-arm stands for armhf and armel, whose folders differ: no hint yet; skipped");
        String thinJar = ChildJvm.location(Morvant.class);
        ChildJvm.Result r = runs.run(LoaderRuns.Child.class, List.of(thinJar), List.of(), Map.of(), List.of());
        Matcher hint = Pattern.compile("hint: Debian's package libmorvant-jni puts the library in (/usr/lib/[^/ ]+-linux-gnu[a-z0-9]*/jni)"
                                       + "( \\(it is there\\))?, which this JVM does not search; start it with"
                                       + " -Djava.library.path=(\\S+)").matcher(r.output());
        assertEquals(LoaderRuns.EXIT_NOT_LOADED, r.exitCode(), r.report());
        assertTrue(hint.find(), r.report());
        assertEquals(hint.group(1), hint.group(3), r.report());
        String path = hint.group(1) + File.pathSeparator + dir.resolve("empty");
        r = runs.run(LoaderRuns.Child.class, List.of(thinJar), List.of(), Map.of(), List.of("-Djava.library.path=" + path));
        assertEquals(LoaderRuns.EXIT_NOT_LOADED, r.exitCode(), r.report());
        assertFalse(r.output().contains("hint:"), r.report());
    }

    @Test
    void jvmsStartingAtOnceLoadWholeFiles() throws Exception {
        Path file = runs.cached();
        int jvms = 4;
        ExecutorService pool = Executors.newFixedThreadPool(jvms);
        try {
            List<Future<ChildJvm.Result>> all = new ArrayList<>();
            for (int i = 0; i < jvms; i++) all.add(pool.submit((Callable<ChildJvm.Result>) () -> runs.run(List.of())));
            for (Future<ChildJvm.Result> run : all) assertLoaded(run.get(), file.toString());
        } finally {
            pool.shutdownNow();
        }
        try (Stream<Path> s = Files.list(file.getParent())) {
            assertEquals(List.of(file), s.toList(), "one library and no temporary file left");
        }
        assertEquals(PlatformJars.ownEntry().sha256(), PlatformJars.sha256(file));
    }

    /** Changes to a reused folder's file, each of which a later run must not load. */
    enum Change {
        OTHER_BYTES {
            void apply(Path file) throws IOException {
                Files.write(file, "not a library".getBytes());
            }
        },
        CUT_SHORT {
            void apply(Path file) throws IOException {
                byte[] bytes = Files.readAllBytes(file);
                Files.write(file, java.util.Arrays.copyOf(bytes, bytes.length / 2));
            }
        },
        /** A link to the build's unstripped library: loadable, but not the jar's file. */
        LINK_TO_ANOTHER_LIBRARY {
            void apply(Path file) throws IOException {
                Files.delete(file);
                Files.createSymbolicLink(file, Path.of(MorvantLibraries.path("morvant.library")));
            }
        },
        /** A second name elsewhere, through which the file could change. */
        HARD_LINK {
            void apply(Path file) throws IOException {
                Files.createLink(file.resolveSibling("../second-name.so"), file);
            }
        },
        OTHERS_CAN_WRITE {
            void apply(Path file) throws IOException {
                Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rw-rw-rw-"));
            }
        },
        REMOVED {
            void apply(Path file) throws IOException {
                Files.delete(file);
            }
        };

        abstract void apply(Path file) throws IOException;
    }

    @ParameterizedTest
    @EnumSource(Change.class)
    void aChangedFileInAReusedFolderIsUnpackedAgain(Change change) throws Exception {
        Path file = runs.cached();
        assertLoaded(runs.run(List.of()), file.toString());
        Object key = Files.readAttributes(file, "unix:ino").get("ino");
        change.apply(file);
        assertLoaded(runs.run(List.of()), file.toString());
        assertFalse(Files.isSymbolicLink(file), "the link was replaced");
        assertEquals(PlatformJars.ownEntry().sha256(), PlatformJars.sha256(file));
        // A file replaced, not rewritten in place (a removed file's number may be taken again).
        if (change != Change.REMOVED && change != Change.LINK_TO_ANOTHER_LIBRARY) assertNotEquals(key, Files.readAttributes(file, "unix:ino").get("ino"), "a new file");
        assertEquals(Map.of("nlink", 1, "mode", 0100600), Files.readAttributes(file, "unix:nlink,mode"));
    }

    /** Cache folders that cannot be used: the run loads from a folder of its own under java.io.tmpdir. */
    enum UnusableCache {
        A_FILE_IN_ITS_PLACE {
            void apply(Path cache) throws IOException {
                Files.createDirectories(cache);
                Files.writeString(cache.resolve("morvant"), "a file, not a folder");
            }
        },
        OTHERS_CAN_WRITE_IT {
            void apply(Path cache) throws IOException {
                Files.createDirectories(cache.resolve("morvant"));
                Files.setPosixFilePermissions(cache.resolve("morvant"), PosixFilePermissions.fromString("rwxrwxrwx"));
            }
        },
        OTHERS_CAN_WRITE_THE_VERSIONS_FOLDER {
            void apply(Path cache) throws IOException {
                Path version = Files.createDirectories(cache.resolve("morvant").resolve(LoaderRuns.versionFolder()));
                Files.setPosixFilePermissions(version, PosixFilePermissions.fromString("rwxrwxr-x"));
            }
        },
        A_LINK_TO_A_FOLDER_OTHERS_CAN_WRITE {
            void apply(Path cache) throws IOException {
                Path open = Files.createDirectories(cache.resolveSibling("open"));
                Files.setPosixFilePermissions(open, PosixFilePermissions.fromString("rwxrwxrwx"));
                Files.createDirectories(cache);
                Files.createSymbolicLink(cache.resolve("morvant"), open);
            }
        },
        A_FOLDER_ABOVE_OTHERS_CAN_WRITE {
            void apply(Path cache) throws IOException {
                Files.createDirectories(cache);
                Files.setPosixFilePermissions(cache, PosixFilePermissions.fromString("rwxrwx---"));
            }
        },
        NO_HOME {
            Map<String, String> environment() {
                return Map.of("XDG_CACHE_HOME", "");
            }

            List<String> jvmArgs(Path dir) {
                return List.of("-Duser.home=?");
            }
        },
        THE_USER_UNKNOWN {
            String[] args(Path dir) {
                return new String[] {"unknown-user"};
            }
        },
        /** A home that the platform encoding (ASCII, with LC_ALL=C) cannot hold. */
        UNENCODABLE {
            Map<String, String> environment() {
                return Map.of("XDG_CACHE_HOME", "", "LC_ALL", "C");
            }

            String[] args(Path dir) {
                return new String[] {"set=user.home=" + dir + "/caf\\u00e9"};
            }
        };

        void apply(Path cache) throws IOException {}

        Map<String, String> environment() {
            return Map.of();
        }

        List<String> jvmArgs(Path dir) {
            return List.of();
        }

        String[] args(Path dir) {
            return new String[0];
        }
    }

    @ParameterizedTest
    @EnumSource(UnusableCache.class)
    void aCacheFolderThatCannotBeUsedGivesWayToAFolderOfTheRun(UnusableCache unusable) throws Exception {
        unusable.apply(dir.resolve("cache"));
        ChildJvm.Result r = runs.run(List.of(), unusable.environment(), unusable.jvmArgs(dir), unusable.args(dir));
        assertLoadedFromAFolderOfTheRun(r, dir.resolve("tmp"));
        assertFalse(Files.exists(runs.cached()), "nothing unpacked into the cache folder");
    }

    @Test
    void aStickyFolderAboveOthersCanWriteIsUsedAsTmpIs() throws Exception {
        Path sticky = Files.createDirectories(dir.resolve("sticky"));
        Files.setAttribute(sticky, "unix:mode", 01777);
        ChildJvm.Result r = runs.run(List.of(), Map.of("XDG_CACHE_HOME", sticky.resolve("cache").toString()), List.of());
        assertLoaded(r, unpacked(sticky.resolve("cache/morvant")).toString());
    }

    /** Folders that morvant.unpack.dir may name and the loader does not use: each error says why. */
    enum UnusableFolder {
        A_FILE_IN_ITS_PLACE("is not a folder") {
            Path make(Path dir) throws IOException {
                return Files.writeString(dir.resolve("file"), "a file, not a folder");
            }
        },
        OTHERS_CAN_WRITE_IT("others can write to the folder") {
            Path make(Path dir) throws IOException {
                Path open = Files.createDirectories(dir.resolve("open"));
                Files.setPosixFilePermissions(open, PosixFilePermissions.fromString("rwxrwxrwx"));
                return open;
            }
        },
        A_LINK_TO_A_FOLDER_OTHERS_CAN_WRITE("others can write to the folder " + "%s/open (rwxrwxrwx)") {
            Path make(Path dir) throws IOException {
                return Files.createSymbolicLink(dir.resolve("link"), OTHERS_CAN_WRITE_IT.make(dir));
            }
        },
        UNDER_A_REGULAR_FILE("Not a directory") {
            Path make(Path dir) throws IOException {
                return A_FILE_IN_ITS_PLACE.make(dir).resolve("tmp");
            }
        },
        /** Set in the child, after the JVM started: no command line mangles it first. */
        UNENCODABLE("cannot be held in the platform encoding") {
            Path make(Path dir) {
                return dir.resolve("caf\\u00e9");
            }
        };

        final String reason;

        UnusableFolder(String reason) {
            this.reason = reason;
        }

        abstract Path make(Path dir) throws IOException;
    }

    @ParameterizedTest
    @EnumSource(UnusableFolder.class)
    void aFolderOfThePropertyThatCannotBeUsedIsNamedInTheError(UnusableFolder unusable) throws Exception {
        Path folder = unusable.make(dir);
        ChildJvm.Result r = runs.run(List.of(), Map.of("LC_ALL", "C"), List.of(), "set=morvant.unpack.dir=" + folder);
        // The child's output is ASCII there.
        assertNotLoaded(r, "1. the jar's /morvant-native/", " in the folder of the property morvant.unpack.dir: ",
                        folder.toString().replace("\\u00e9", "?"), String.format(unusable.reason, dir),
                        "set the system property morvant.unpack.dir");
        assertFalse(r.output().contains("a new folder under java.io.tmpdir"), "no folder of the run for an explicit folder:\n" + r.report());
        try (Stream<Path> s = Files.list(dir.resolve("tmp"))) {
            assertEquals(List.of(), s.toList(), "nothing in java.io.tmpdir");
        }
    }

    @Test
    void whenNoFolderCanBeUsedTheErrorNamesEachAndTheProperty() throws Exception {
        Path regular = Files.writeString(dir.resolve("regular"), "a file, not a folder");
        ChildJvm.Result r = runs.run(List.of(), Map.of("XDG_CACHE_HOME", regular.resolve("cache").toString()),
                                     List.of("-Djava.io.tmpdir=" + regular.resolve("tmp")));
        assertNotLoaded(r, "1. the jar's /morvant-native/", "in the user's cache folder: ",
                        "cannot create the folder " + regular.resolve("cache"),
                        "2. the jar's /morvant-native/", "in a new folder under java.io.tmpdir=" + regular.resolve("tmp"),
                        "set the system property morvant.unpack.dir to a folder of your own");

        Path own = Files.createDirectories(dir.resolve("own"));
        r = runs.run(List.of(), Map.of("XDG_CACHE_HOME", regular.resolve("cache").toString()),
                     List.of("-Djava.io.tmpdir=" + regular.resolve("tmp"), "-Dmorvant.unpack.dir=" + own));
        // A newer JVM warns of the missing java.io.tmpdir first.
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of("loaded " + unpacked(own), "VLC_Create -1"),
                     r.lines().subList(r.lines().size() - 2, r.lines().size()), r.report());
    }

    @Test
    void leftoversOfKilledJvmsOlderThanAMinuteAreRemoved() throws Exception {
        Path file = runs.cached();
        Path version = Files.createDirectories(file.getParent());
        Path cache = version.getParent();
        FileTime old = FileTime.from(Instant.now().minusSeconds(120));
        List<Path> stale = List.of(version.resolve("." + file.getFileName() + "-123.tmp"),
                                   cache.resolve("libmorvant-copy-456.so"));
        List<Path> fresh = List.of(version.resolve("." + file.getFileName() + "-789.tmp"),
                                   cache.resolve("libmorvant-copy-012.so"), version.resolve("other.tmp"));
        for (Path p : stale) Files.setLastModifiedTime(Files.writeString(p, "half a library"), old);
        for (Path p : fresh) Files.writeString(p, "being written by another JVM");
        Files.setLastModifiedTime(Files.writeString(cache.resolve("unrelated.so"), "not the loader's"), old);
        assertLoaded(runs.run(List.of()), file.toString());
        for (Path p : stale) assertFalse(Files.exists(p), p + " removed");
        for (Path p : fresh) assertTrue(Files.exists(p), p + " kept");
        assertTrue(Files.exists(cache.resolve("unrelated.so")));

        // A folder of a killed run under java.io.tmpdir goes when a later run takes one.
        Path run = Files.createDirectories(dir.resolve("tmp/morvant-run-5"));
        Files.writeString(run.resolve("libmorvant.so"), "half a library");
        Files.setLastModifiedTime(run, old);
        assertLoadedFromAFolderOfTheRun(runs.run(List.of(), "unknown-user"), dir.resolve("tmp"));
        assertFalse(Files.exists(run));
    }
}
