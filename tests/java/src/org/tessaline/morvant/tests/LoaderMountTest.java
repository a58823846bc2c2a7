package org.tessaline.morvant.tests;

import static org.tessaline.morvant.tests.LoaderRuns.assertLoadedFromAFolderOfTheRun;
import static org.tessaline.morvant.tests.LoaderRuns.assertNotLoaded;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

/**
 * The loader on file systems where a library cannot be unpacked or loaded: mounted noexec, and
 * full (a tmpfs smaller than the library), each mounted in a mount namespace of the child's own
 * (unshare). The cache folder gives way to a folder of the run; morvant.unpack.dir, and every
 * folder at once, end in an error that says what is wrong and names the property.
 */
@Tag("loader")
class LoaderMountTest {
    @TempDir Path dir;

    enum Case {
        CACHE_NOEXEC(true, false, false) {
            void check(ChildJvm.Result r, Path dir) throws IOException {
                assertLoadedFromAFolderOfTheRun(r, dir.resolve("tmp"));
            }
        },
        CACHE_FULL(false, true, false) {
            void check(ChildJvm.Result r, Path dir) throws IOException {
                assertLoadedFromAFolderOfTheRun(r, dir.resolve("tmp"));
            }
        },
        PROPERTY_NOEXEC(true, false, true) {
            void check(ChildJvm.Result r, Path dir) {
                assertNotLoaded(r, "in the folder of the property morvant.unpack.dir: the folder " + dir.resolve("cache"),
                                "is on a file system mounted noexec (at " + dir.resolve("cache") + ")",
                                "set the system property morvant.unpack.dir to a folder on another file system",
                                "failed to map segment");
            }
        },
        PROPERTY_FULL(false, true, true) {
            void check(ChildJvm.Result r, Path dir) {
                assertNotLoaded(r, "in the folder of the property morvant.unpack.dir: no space is left in the folder "
                                       + dir.resolve("cache"),
                                "No space left on device",
                                "set the system property morvant.unpack.dir to a folder on another file system");
            }
        },
        EVERY_FOLDER_NOEXEC(true, false, false) {
            void check(ChildJvm.Result r, Path dir) {
                assertNotLoaded(r, "1. the jar's", "in the user's cache folder: the folder " + dir.resolve("cache"),
                                "2. the jar's", "in a new folder under java.io.tmpdir=" + dir.resolve("tmp")
                                                    + ": the folder " + dir.resolve("tmp") + "/morvant-run-",
                                "mounted noexec (at " + dir.resolve("tmp") + ")");
            }

            boolean tmpNoexec() {
                return true;
            }
        };

        final boolean noexec, full, property;

        Case(boolean noexec, boolean full, boolean property) {
            this.noexec = noexec;
            this.full = full;
            this.property = property;
        }

        abstract void check(ChildJvm.Result r, Path dir) throws IOException;

        boolean tmpNoexec() {
            return false;
        }
    }

    @ParameterizedTest
    @EnumSource(Case.class)
    void aFileSystemThatCannotTakeTheLibraryIsToldApart(Case c) throws Exception {
        Path cache = Files.createDirectories(dir.resolve("cache"));
        Path tmp = Files.createDirectories(dir.resolve("tmp"));
        // Smaller than any platform's library; a folder of this user's alone for the property.
        List<String> mounts = new ArrayList<>();
        mounts.add("mount -t tmpfs -o mode=0700" + (c.noexec ? ",noexec" : "") + (c.full ? ",size=16k" : "")
                   + " tmpfs '" + cache + "'");
        if (c.tmpNoexec()) mounts.add("mount -t tmpfs -o noexec tmpfs '" + tmp + "'");
        List<String> wrapper = namespaceWith(mounts);
        Assumptions.assumeTrue(mountsAllowed(wrapper), "mounts are refused here (unshare --mount): skipped");
        Assumptions.assumeTrue(!c.noexec || noexecHolds(), "noexec does not hold for this JVM (an emulator such as"
                               + " qemu-user maps the code itself): skipped");
        ChildJvm.Result r = new LoaderRuns(dir).run(wrapper, Map.of(), c.property ? List.of("-Dmorvant.unpack.dir=" + cache)
                                                                                  : List.of());
        c.check(r, dir);
    }

    private static Boolean noexecHolds;

    /** Whether this tree's JVM refuses a library on a noexec file system (a probe, once). */
    synchronized boolean noexecHolds() throws IOException, InterruptedException {
        if (noexecHolds == null) {
            Path probe = Files.createDirectories(dir.resolve("probe"));
            String library = MorvantLibraries.path("morvant.library");
            List<String> wrapper = namespaceWith(List.of("mount -t tmpfs -o noexec tmpfs '" + probe + "'",
                                                         "cp '" + library + "' '" + probe + "/libmorvant.so'"));
            ChildJvm.Result r = new LoaderRuns(dir).run(wrapper, Map.of(),
                                                        List.of("-Dmorvant.library=" + probe + "/libmorvant.so"));
            noexecHolds = r.exitCode() != 0;
        }
        return noexecHolds;
    }

    /** The words that start a command in a mount namespace of its own, after these mounts. */
    static List<String> namespaceWith(List<String> mounts) {
        return List.of("unshare", "--mount", "--propagation", "private", "sh", "-c",
                       String.join(" && ", mounts) + " && exec \"$@\"", "sh");
    }

    static boolean mountsAllowed(List<String> wrapper) throws IOException, InterruptedException {
        List<String> probe = new ArrayList<>(wrapper);
        probe.add("true");
        try {
            Process p = new ProcessBuilder(probe).redirectErrorStream(true).start();
            p.getInputStream().readAllBytes();
            return p.waitFor(60, TimeUnit.SECONDS) && p.exitValue() == 0;
        } catch (IOException noUnshare) {
            return false;
        }
    }
}
