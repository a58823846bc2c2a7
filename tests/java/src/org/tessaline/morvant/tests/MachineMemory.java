package org.tessaline.morvant.tests;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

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

    /** Why a test that needs {@code bytes} is skipped here, or null when the machine has them. */
    public static String shortOf(long bytes) {
        long have = available();
        return have >= bytes ? null
            : "skipped: needs " + bytes / MIB + " MiB of available memory, the machine has " + have / MIB + " MiB";
    }
}
