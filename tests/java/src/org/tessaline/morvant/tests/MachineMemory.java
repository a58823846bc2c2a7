package org.tessaline.morvant.tests;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.time.Duration;
import java.util.concurrent.Callable;

/** What the machine can spare, for the tests at the JVM's size limits. */
public final class MachineMemory {
    public static final long MIB = 1L << 20;

    private MachineMemory() {}

    /** MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read. */
    public static long available() {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/meminfo"))) {
                if (line.startsWith("MemAvailable:")) {
                    return Long.parseLong(line.replaceAll("[^0-9]", "")) * 1024;
                }
            }
        } catch (IOException | NumberFormatException e) {
            // Unknown: the caller skips.
        }
        return 0;
    }

    /** Whether a wait of {@link #alone} in this JVM has run out. */
    private static volatile boolean waitedInVain;

    /**
     * Runs body while no other process on this machine runs such a body (through the same lock
     * file): the giant cases of several test trees that run at once would each see the memory
     * free that the others are about to take. Check the memory inside. Gives up after a wait of
     * {@code patience} and answers null, so that a test run does not spend its own time waiting;
     * once one wait of this JVM has run out, the later ones do not wait (the machine is busy
     * with cases that take minutes, and a group's waits in turn would outlast its time limit).
     */
    public static <T> T alone(Duration patience, Callable<T> body) throws Exception {
        Path lock = Path.of(System.getProperty("java.io.tmpdir"), "morvant-giant-cases.lock");
        try (FileChannel channel = FileChannel.open(lock, StandardOpenOption.CREATE, StandardOpenOption.WRITE)) {
            long end = System.nanoTime() + (waitedInVain ? 0 : patience.toNanos());
            FileLock held = channel.tryLock();
            while (held == null) {
                if (System.nanoTime() > end) {
                    waitedInVain = true;
                    return null;
                }
                Thread.sleep(100);
                held = channel.tryLock();
            }
            try {
                return body.call();
            } finally {
                held.release();
            }
        }
    }

    /** Whether this JVM runs under ThreadSanitizer's runtime (the sanitizer pass preloads it). */
    public static boolean underThreadSanitizer() {
        String preload = System.getenv("LD_PRELOAD");
        return preload != null && preload.contains("libtsan");
    }

    /** Why a test that needs {@code bytes} is skipped here, or null when the machine has them. */
    public static String shortOf(long bytes) {
        long have = available();
        return have >= bytes ? null
            : "skipped: needs " + bytes / MIB + " MiB of available memory, the machine has " + have / MIB + " MiB";
    }
}
