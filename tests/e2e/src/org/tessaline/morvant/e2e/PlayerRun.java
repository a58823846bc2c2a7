package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The command-line player run in a JVM of its own (with -Xcheck:jni), as scripts/play runs it,
 * in a folder of the test's: its status and what it printed, with no JNI warning in either.
 */
record PlayerRun(int status, String out, String err) {
    /** Bound for one player run; the longest, seven items, plays in about 25 seconds. */
    static final long RUN_LIMIT_S = 90;

    private static final Pattern BAR = Pattern.compile("\\] (\\d+):(\\d\\d)(?:\\.(\\d))? / \\S+  item (\\d+)/\\d+");

    static PlayerRun of(Path dir, String... args) throws IOException, InterruptedException {
        Process p = start(dir, args);
        if (!p.waitFor(RUN_LIMIT_S, TimeUnit.SECONDS)) {
            p.destroyForcibly().waitFor(5, TimeUnit.SECONDS);
            throw new AssertionError("the player did not finish within " + RUN_LIMIT_S + " s: " + List.of(args)
                                     + "\nit printed:\n" + Files.readString(dir.resolve("out.txt"))
                                     + Files.readString(dir.resolve("err.txt")));
        }
        return finished(dir, p);
    }

    /** Starts the player; its output goes to out.txt and err.txt in {@code dir}. */
    static Process start(Path dir, String... args) throws IOException {
        String argFile = System.getProperty("morvant.player.args");
        assertNotNull(argFile, "system property morvant.player.args");
        String java = ProcessHandle.current().info().command().orElse("java");
        List<String> command = new ArrayList<>(List.of(java, "-Xcheck:jni", "@" + argFile));
        command.addAll(List.of(args));
        return new ProcessBuilder(command).directory(dir.toFile())
            .redirectOutput(dir.resolve("out.txt").toFile()).redirectError(dir.resolve("err.txt").toFile()).start();
    }

    /** What a player that has ended printed. */
    static PlayerRun finished(Path dir, Process p) throws IOException {
        PlayerRun run = new PlayerRun(p.exitValue(), Files.readString(dir.resolve("out.txt")),
                                      Files.readString(dir.resolve("err.txt")));
        for (String s : new String[] {run.out, run.err}) {
            assertFalse(s.contains("WARNING in native method") || s.contains("FATAL ERROR in native method")
                        || s.contains("WARNING: JNI local refs") || s.contains("WARNING: A restricted method"),
                        "JNI or native-access warning from the player:\n" + s);
        }
        return run;
    }

    /**
     * The times of the progress bars of item {@code item} (1-based), in tenths of a second, in
     * order: "1:02" is 620, "0:00.4" is 4.
     */
    List<Integer> shownTenths(int item) {
        List<Integer> tenths = new ArrayList<>();
        Matcher m = BAR.matcher(out);
        while (m.find()) {
            if (Integer.parseInt(m.group(4)) != item) continue;
            int seconds = Integer.parseInt(m.group(1)) * 60 + Integer.parseInt(m.group(2));
            tenths.add(seconds * 10 + (m.group(3) != null ? Integer.parseInt(m.group(3)) : 0));
        }
        return tenths;
    }

    /** No item's shown time ever goes back. */
    void assertTimeNeverGoesBack(int items) {
        for (int i = 1; i <= items; i++) {
            List<Integer> times = shownTenths(i);
            for (int k = 1; k < times.size(); k++)
                assertTrue(times.get(k) >= times.get(k - 1), "item " + i + ": the time went back: " + times + "\n" + out);
        }
    }

    /** Both streams together, for messages. */
    @Override
    public String toString() {
        return "status " + status + "\n" + out + err;
    }
}
