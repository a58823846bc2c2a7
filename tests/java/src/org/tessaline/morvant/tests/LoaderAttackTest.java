package org.tessaline.morvant.tests;

import static java.nio.file.StandardWatchEventKinds.ENTRY_CREATE;
import static java.nio.file.StandardWatchEventKinds.ENTRY_MODIFY;
import static java.nio.file.LinkOption.NOFOLLOW_LINKS;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.tests.LoaderRuns.assertLoadedFromAFolderOfTheRun;
import static org.tessaline.morvant.tests.LoaderRuns.assertNotLoaded;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.WatchEvent;
import java.nio.file.WatchKey;
import java.nio.file.WatchService;
import java.nio.file.attribute.FileTime;
import java.security.SecureRandom;
import java.time.Instant;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Another local user on the machine, made by the test and removed after it, attacks a JVM of
 * root's (as CI runs) that loads the jar's library with a shared, sticky java.io.tmpdir: the
 * attacker owns the folders that the loader might compute (the cache folder that the victim's
 * $XDG_CACHE_HOME points into, a folder of the old fixed name under java.io.tmpdir, the folder
 * that morvant.unpack.dir names) and runs a racer that watches them and the shared folder
 * (inotify, through the JDK's WatchService) and swaps its own library in wherever it can. The
 * victim never loads the attacker's library and is not blocked; for a folder of the property,
 * its error names the owner and the property.
 */
@Tag("loader")
class LoaderAttackTest {
    static final String LIBRARY = "libmorvant.so";

    @TempDir Path dir;

    /**
     * The attacker's racer, run as the attacker: [shared folder, the attacker's library, its own
     * folders...]. Every folder that appears in the shared one is another user's: it tries to plant
     * its library there and says "seen NAME". In its own folders it replaces each file that another
     * user makes with one of its own: an owner probe ({@code .owner-*}) at once (the owner read
     * from it is then the attacker's), libmorvant.so within a millisecond (once its hash is
     * checked, before it is loaded). Ends when standard input ends, saying how often a plant in another's folder
     * succeeded.
     */
    static final class Racer {
        public static void main(String[] args) throws Exception {
            Path shared = Path.of(args[0]);
            byte[] evil = Files.readAllBytes(Path.of(args[1]));
            List<Path> own = new ArrayList<>();
            for (int i = 2; i < args.length; i++) own.add(Path.of(args[i]));
            WatchService watch = FileSystems.getDefault().newWatchService();
            Map<WatchKey, Path> folders = new HashMap<>();
            folders.put(shared.register(watch, ENTRY_CREATE), shared);
            for (Path p : own) folders.put(p.register(watch, ENTRY_CREATE, ENTRY_MODIFY), p);
            Thread stop = new Thread(() -> {
                try {
                    System.in.readAllBytes();
                } catch (IOException e) {
                    // the test is gone
                }
            });
            stop.start();
            System.out.println("ready");
            int planted = 0;
            int counter = 0;
            Random random = new Random();
            while (stop.isAlive()) {
                WatchKey key = watch.poll(50, TimeUnit.MILLISECONDS);
                if (key != null) {
                    Path folder = folders.get(key);
                    for (WatchEvent<?> event : key.pollEvents()) {
                        if (!(event.context() instanceof Path name) || name.toString().startsWith(".racer-")) continue;
                        Path entry = folder.resolve(name);
                        if (folder.equals(shared)) {
                            if (own.contains(entry)) continue;
                            System.out.println("seen " + name);
                            for (String target : new String[] {LIBRARY, ".owner-0.tmp", "x/" + LIBRARY}) {
                                try {
                                    Files.write(entry.resolve(target), evil);
                                    planted++;
                                } catch (IOException refused) {
                                    // as it must be
                                }
                            }
                        } else {
                            try {
                                boolean library = name.toString().equals(LIBRARY);
                                if ((library || name.toString().startsWith(".owner-"))
                                    && !Files.getOwner(entry).equals(Files.getOwner(folder))) {
                                    // Another user's file in the racer's folder: its own in its place, at
                                    // once for an owner probe (the owner read from it is then the
                                    // attacker's), a moment later for the library (once its hash is checked).
                                    if (library) Thread.sleep(0, random.nextInt(1_000_000));
                                    Path mine = folder.resolve(".racer-" + counter++);
                                    Files.write(mine, name.toString().equals(LIBRARY) ? evil : new byte[0]);
                                    Files.move(mine, entry, StandardCopyOption.REPLACE_EXISTING,
                                               StandardCopyOption.ATOMIC_MOVE);
                                }
                            } catch (IOException gone) {
                                // removed meanwhile
                            }
                        }
                    }
                    key.reset();
                }
            }
            System.out.println("planted " + planted);
        }
    }

    /**
     * A local user, made with useradd and removed with userdel. Its comment names the test's
     * process: a user left by a run that was killed is removed by the next.
     */
    record LocalUser(String name, int uid, int gid) implements AutoCloseable {
        static final String MARK = "morvant loader test ";

        static LocalUser create() throws IOException, InterruptedException {
            removeLeftovers();
            String name = String.format("mvt-%08x", new SecureRandom().nextInt());
            String comment = MARK + ProcessHandle.current().pid();
            // Several test runs may add users at once: useradd then finds the files locked.
            retry("useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                  "/usr/sbin/nologin", "--comment", comment, name);
            return new LocalUser(name, Integer.parseInt(output("id", "-u", name)), Integer.parseInt(output("id", "-g", name)));
        }

        @Override
        public void close() throws IOException, InterruptedException {
            retry("userdel", name);
        }

        /** Removes the users of earlier runs whose process is gone. */
        static void removeLeftovers() throws IOException, InterruptedException {
            for (String line : output("getent", "passwd").split("\n")) {
                String[] fields = line.split(":");
                if (fields.length < 5 || !fields[0].startsWith("mvt-") || !fields[4].startsWith(MARK)) continue;
                String[] owner = fields[4].substring(MARK.length()).split(" ");
                // A process of that number alive keeps its user: under an emulator the start time
                // that a JVM reads of itself is not the one another reads of it (a run's user
                // was removed under it), and a number taken again only delays the removal.
                if (ProcessHandle.of(Long.parseLong(owner[0])).isEmpty()) retry("userdel", fields[0]);
            }
        }

        /**
         * Runs the command until it succeeds (another run may hold the files' lock), for up to a
         * minute; a userdel of a user already gone has nothing left to do.
         */
        static void retry(String... words) throws IOException, InterruptedException {
            String failure = null;
            for (int attempt = 0; attempt < 120; attempt++) {
                if ((failure = failure(words)) == null) return;
                if (words[0].equals("userdel") && failure.contains("does not exist")) return;
                Thread.sleep(500);
            }
            throw new IOException(String.join(" ", words) + ": " + failure);
        }
    }

    /**
     * A system tool's process: without the sanitizer runtime that a sanitizer pass preloads into
     * the test's JVM (the tool would report the tool's own leaks and fail).
     */
    static ProcessBuilder tool(String... words) {
        ProcessBuilder builder = new ProcessBuilder(words).redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");
        return builder;
    }

    /** What the command said when it failed; null when it succeeded. */
    static String failure(String... words) throws IOException, InterruptedException {
        Process p = tool(words).start();
        String text = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        return p.waitFor() == 0 ? null : "exit " + p.exitValue() + ": " + text;
    }

    static String output(String... words) throws IOException, InterruptedException {
        Process p = tool(words).start();
        String text = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8).trim();
        if (p.waitFor() != 0) throw new IOException(String.join(" ", words) + ": " + text);
        return text;
    }

    @Test
    void anotherUsersFoldersAndRacerNeitherGetTheirLibraryLoadedNorBlockTheLoad() throws Exception {
        Assumptions.assumeTrue(Files.getAttribute(Path.of("/proc/self"), "unix:uid").equals(0),
                               "not root: no second local user can be made here; skipped");
        Assumptions.assumeTrue(failure("sh", "-c", "command -v useradd && command -v userdel && command -v setpriv") == null,
                               "useradd, userdel or setpriv is missing: skipped");
        // The attacker reaches the shared folder and the racer's class, nothing else of the test's.
        Files.setAttribute(dir, "unix:mode", 0711);
        Path shared = Files.createDirectories(dir.resolve("shared"));
        Files.setAttribute(shared, "unix:mode", 01777);
        Path racerJar = Files.copy(Path.of(ChildJvm.location(Racer.class)), dir.resolve("racer.jar"));
        Files.setAttribute(racerJar, "unix:mode", 0644);
        Path precious = Files.writeString(dir.resolve("precious"), "root's");

        try (LocalUser attacker = LocalUser.create()) {
            Path evil = shared.resolve("libevil.so");
            Files.copy(Path.of(MorvantLibraries.path("morvant.test.attacker.library")), evil);
            // The attacker's folders, 0700 as the old loader demanded (root writes into them anyway).
            Path cache = shared.resolve("cache");
            Path cachedVersion = cache.resolve("morvant").resolve(LoaderRuns.versionFolder());
            Path oldFixedName = shared.resolve(LoaderRuns.versionFolder());
            Path taken = shared.resolve("taken");
            List<Path> own = List.of(cache, cache.resolve("morvant"), cachedVersion, oldFixedName, taken);
            for (Path p : own) Files.createDirectories(p);
            for (Path p : List.of(cachedVersion, oldFixedName)) Files.copy(evil, p.resolve(LIBRARY));
            Path link = Files.createSymbolicLink(shared.resolve("link"), taken);
            // A folder of the name of a run's, older than a minute: a link to a file of root's.
            Path bait = Files.createSymbolicLink(shared.resolve("morvant-run-1"), precious);
            List<Path> all = new ArrayList<>(own);
            all.addAll(List.of(evil, link, bait, cachedVersion.resolve(LIBRARY), oldFixedName.resolve(LIBRARY)));
            for (Path p : all) {
                Files.setAttribute(p, "unix:uid", attacker.uid(), NOFOLLOW_LINKS);
                Files.setAttribute(p, "unix:gid", attacker.gid(), NOFOLLOW_LINKS);
                if (Files.isDirectory(p, NOFOLLOW_LINKS)) Files.setAttribute(p, "unix:mode", 0700);
            }
            Files.setLastModifiedTime(bait, FileTime.from(Instant.now().minusSeconds(120)));

            List<String> command = new ArrayList<>(List.of("setpriv", "--reuid=" + attacker.uid(),
                                                           "--regid=" + attacker.gid(), "--clear-groups", "--",
                                                           MorvantLibraries.path("morvant.test.host.java"), "-cp",
                                                           racerJar.toString(), Racer.class.getName(), shared.toString(),
                                                           evil.toString()));
            for (Path p : own) command.add(p.toString());
            Path racerOutput = dir.resolve("racer.out");
            Process racer = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(racerOutput.toFile()).start();
            try (OutputStream racerInput = racer.getOutputStream()) {
                awaitLines(racerOutput, "ready", 1);

                LoaderRuns runs = new LoaderRuns(dir);
                Map<String, String> environment = Map.of("XDG_CACHE_HOME", cache.toString());
                List<String> jvmArgs = List.of("-Djava.io.tmpdir=" + shared);
                int victims = 3;
                for (int i = 0; i < victims; i++) {
                    assertLoadedFromAFolderOfTheRun(runs.run(List.of(), environment, jvmArgs), shared);
                }
                for (Path named : List.of(taken, link)) {
                    List<String> property = new ArrayList<>(jvmArgs);
                    property.add("-Dmorvant.unpack.dir=" + named);
                    assertNotLoaded(runs.run(List.of(), environment, property),
                                    "in the folder of the property morvant.unpack.dir: ",
                                    (named.equals(link) ? link + " leads to " + taken + ": " : "") + "the folder " + taken
                                        + " belongs to user " + attacker.name() + " (uid " + attacker.uid()
                                        + "), not to this process's user (uid 0); not used",
                                    "set the system property morvant.unpack.dir to a folder of your own");
                }
                // The racer saw each folder of a run appear.
                awaitLines(racerOutput, "seen morvant-run-", victims);
            } finally {
                racer.waitFor(30, TimeUnit.SECONDS);
                racer.destroyForcibly().waitFor();
            }
            List<String> said = Files.readAllLines(racerOutput);
            assertEquals("planted 0", said.get(said.size() - 1), String.join("\n", said));
            assertEquals("root's", Files.readString(precious));
        }
    }

    /** Waits (up to a minute) until the file has count lines that start with prefix. */
    static void awaitLines(Path file, String prefix, int count) throws IOException, InterruptedException {
        long end = System.nanoTime() + TimeUnit.MINUTES.toNanos(1);
        List<String> lines = List.of();
        while (System.nanoTime() < end) {
            lines = Files.exists(file) ? Files.readAllLines(file) : List.of();
            if (lines.stream().filter(l -> l.startsWith(prefix)).count() >= count) return;
            Thread.sleep(20);
        }
        throw new AssertionError("the racer did not say \"" + prefix + "\" " + count + " times: " + lines);
    }
}
