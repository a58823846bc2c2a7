package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;

/**
 * MorvantLoader in child JVMs that see only the test jar and morvant-all-platforms.jar, with an
 * empty java.library.path and none of this JVM's "morvant." properties: the jar's own library,
 * the property override, java.library.path, a platform the jar lacks, JVMs unpacking at once, a
 * reused folder whose file was changed, and a java.io.tmpdir that cannot hold the folder.
 */
@Tag("loader")
class LoaderTest {
    static final int EXIT_NOT_LOADED = 3;

    @TempDir Path dir;

    /** A child's main: [os.arch to pretend]; loads, then calls a native through the loaded library. */
    static final class Child {
        public static void main(String[] args) {
            if (args.length > 0) System.setProperty("os.arch", args[0]);
            try {
                System.out.println("loaded " + MorvantLoader.load());
            } catch (UnsatisfiedLinkError e) {
                System.out.println("error " + e.getMessage());
                System.exit(EXIT_NOT_LOADED);
            }
            System.out.println("VLC_Create " + Morvant.VLC_Create());
        }
    }

    ChildJvm.Result child(List<String> jvmArgs, String... args) throws IOException, InterruptedException {
        Path empty = Files.createDirectories(dir.resolve("empty"));
        Path tmp = Files.createDirectories(dir.resolve("tmp"));
        List<String> all = new ArrayList<>(List.of("-Djava.library.path=" + empty, "-Djava.io.tmpdir=" + tmp));
        all.addAll(jvmArgs);
        List<String> classPath = List.of(ChildJvm.location(Child.class), PlatformJars.platformsJar().toString());
        ChildJvm.Result r = ChildJvm.run(false, ChildJvm.DEFAULT_TIMEOUT, all, classPath, Child.class.getName(), args);
        assertEquals(List.of(), r.jniWarnings(), r.report());
        return r;
    }

    /** The file in {@code base} that the jar's library is unpacked to. */
    static Path unpacked(Path base) throws IOException {
        PlatformJars.Entry e = PlatformJars.ownEntry();
        return base.resolve("morvant-" + e.version() + "-" + e.sha256().substring(0, 32)).resolve(e.file());
    }

    static void assertLoaded(ChildJvm.Result r, String from) {
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of("loaded " + from, "VLC_Create -1"), r.lines(), r.report());
    }

    @Test
    void theJarCarriesThisJvmsPlatform() throws IOException {
        assertEquals(List.of(MorvantLoader.platform()), PlatformJars.carried(PlatformJars.platformsJar()));
    }

    @Test
    void unpacksTheJarsLibraryOnceIntoAFolderOfItsOwnAndReusesIt() throws Exception {
        Path file = unpacked(dir.resolve("tmp"));
        assertLoaded(child(List.of()), file.toString());
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(file.getParent())));
        assertEquals(PlatformJars.ownEntry().sha256(), PlatformJars.sha256(file));
        Object key = Files.readAttributes(file, "unix:ino").get("ino");
        assertLoaded(child(List.of()), file.toString());
        assertEquals(key, Files.readAttributes(file, "unix:ino").get("ino"), "reused, not unpacked again");
        try (Stream<Path> s = Files.list(file.getParent())) {
            assertEquals(List.of(file), s.toList(), "nothing left beside the library");
        }
    }

    @Test
    void thePropertyNamesTheOneFileToLoad() throws Exception {
        String library = MorvantLibraries.path("morvant.library");
        assertLoaded(child(List.of("-Dmorvant.library=" + library)), library);
        assertFalse(Files.exists(unpacked(dir.resolve("tmp")).getParent()), "nothing unpacked");

        Path missing = dir.resolve("missing.so");
        ChildJvm.Result r = child(List.of("-Dmorvant.library=" + missing));
        assertEquals(EXIT_NOT_LOADED, r.exitCode(), r.report());
        assertTrue(r.output().contains("1. the file of the property morvant.library, " + missing + ": "), r.report());
        assertFalse(r.output().contains("2. "), "no other attempt after an explicit file:\n" + r.report());
    }

    @Test
    void aLibraryOnJavaLibraryPathComesBeforeTheJar() throws Exception {
        Path libraryDir = Path.of(MorvantLibraries.path("morvant.library")).getParent();
        assertLoaded(child(List.of("-Djava.library.path=" + libraryDir)), "java.library.path");
        assertFalse(Files.exists(unpacked(dir.resolve("tmp")).getParent()), "nothing unpacked");
    }

    @Test
    void aPlatformTheJarLacksIsNamedWithThoseItCarries() throws Exception {
        ChildJvm.Result r = child(List.of(), "sparcv9");
        assertEquals(EXIT_NOT_LOADED, r.exitCode(), r.report());
        String detected = MorvantLoader.platform(System.getProperty("os.name"), "sparcv9");
        for (String part : new String[] {
                 "libmorvant could not be loaded; tried:", "1. System.loadLibrary(\"morvant\") on java.library.path=",
                 "2. the jar's library: this jar carries none for " + detected,
                 "platform detected: " + detected + " (os.name=" + System.getProperty("os.name") + ", os.arch=sparcv9)",
                 "platforms in the jar: " + MorvantLoader.platform()}) {
            assertTrue(r.output().contains(part), "\"" + part + "\" in:\n" + r.report());
        }
    }

    @Test
    void jvmsStartingAtOnceLoadWholeFiles() throws Exception {
        Path file = unpacked(dir.resolve("tmp"));
        int jvms = 4;
        ExecutorService pool = Executors.newFixedThreadPool(jvms);
        try {
            List<Future<ChildJvm.Result>> runs = new ArrayList<>();
            for (int i = 0; i < jvms; i++) {
                runs.add(pool.submit((Callable<ChildJvm.Result>) () -> child(List.of())));
            }
            for (Future<ChildJvm.Result> run : runs) assertLoaded(run.get(), file.toString());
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
        Path file = unpacked(dir.resolve("tmp"));
        assertLoaded(child(List.of()), file.toString());
        change.apply(file);
        assertLoaded(child(List.of()), file.toString());
        assertFalse(Files.isSymbolicLink(file), "the link was replaced");
        assertEquals(PlatformJars.ownEntry().sha256(), PlatformJars.sha256(file));
    }

    @Test
    void aFolderThatOthersCanWriteIsNotUsed() throws Exception {
        Path file = unpacked(dir.resolve("tmp"));
        assertLoaded(child(List.of()), file.toString());
        Files.setPosixFilePermissions(file.getParent(), PosixFilePermissions.fromString("rwxrwxrwx"));
        ChildJvm.Result r = child(List.of());
        assertEquals(EXIT_NOT_LOADED, r.exitCode(), r.report());
        assertTrue(r.output().contains("the folder " + file.getParent()
                                       + " has the permissions rwxrwxrwx, not rwx------; not used"), r.report());
    }

    @Test
    void aTmpdirUnderARegularFileNamesThePropertyThatHelps() throws Exception {
        Path regular = Files.writeString(dir.resolve("regular"), "a file, not a folder");
        ChildJvm.Result r = child(List.of("-Djava.io.tmpdir=" + regular.resolve("tmp")));
        assertEquals(EXIT_NOT_LOADED, r.exitCode(), r.report());
        assertTrue(r.output().contains("Not a directory"), r.report());
        assertTrue(r.output().contains("set the system property morvant.unpack.dir to a folder of your own"),
                   r.report());

        Path own = Files.createDirectories(dir.resolve("own"));
        r = child(List.of("-Djava.io.tmpdir=" + regular.resolve("tmp"), "-Dmorvant.unpack.dir=" + own));
        // A newer JVM warns of the missing java.io.tmpdir first.
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of("loaded " + unpacked(own), "VLC_Create -1"),
                     r.lines().subList(r.lines().size() - 2, r.lines().size()), r.report());
    }
}
