package org.tessaline.morvant.tests;

import java.io.File;
import java.io.IOException;
import java.io.OutputStream;
import java.lang.management.ManagementFactory;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * Runs a main class in a child JVM: the same java binary under -Xcheck:jni (through the launcher
 * that "morvant.test.launcher" names, if any), this JVM's "morvant." system properties (library
 * paths, encoding) passed on, no core dump on a crash. The class path
 * is the main class's jar, the test jar and morvant.jar, unless the caller gives one. Standard
 * output and error are captured together and never reach this JVM's own output, so a child that
 * dies in FatalError does not trip the JNI-warning scan of the test run. Standard input stays an
 * open pipe until the child ends, so a child that reads it waits, as a program under a shell would.
 *
 * <p>Every child is bounded: one that outlives its time is killed, and its result says so.
 *
 * <p>For fatal-error paths, add a case to {@link FatalCases} (the child's main) and a row to
 * {@link FatalErrorTest}, which checks the exact "FATAL ERROR in native method: ..." line and a
 * non-zero exit.
 */
public final class ChildJvm {
    public static final Duration DEFAULT_TIMEOUT = Duration.ofSeconds(120);

    public record Result(int exitCode, boolean timedOut, List<String> lines) {
        public String output() {
            return String.join("\n", lines);
        }

        /** The lines in which CheckJNI complained, or the JVM warned of a restricted method. */
        public List<String> jniWarnings() {
            return lines.stream()
                .filter(l -> l.contains("WARNING in native method") || l.contains("WARNING: JNI local refs")
                             || l.contains("WARNING: A restricted method"))
                .toList();
        }

        /** Exit code, time-out and output, for assertion messages. */
        public String report() {
            return "child " + (timedOut ? "killed after its time-out" : "exit " + exitCode) + ", output:\n"
                + output().replace("FATAL", "F-A-T-A-L");
        }
    }

    private ChildJvm() {}

    public static Result run(Class<?> mainClass, String... args) throws IOException, InterruptedException {
        return run(DEFAULT_TIMEOUT, List.of(), classPath(mainClass), mainClass.getName(), args);
    }

    /** The main class's jar, then the test jar and morvant.jar. */
    public static List<String> classPath(Class<?> mainClass) {
        Set<String> path = new LinkedHashSet<>(List.of(location(mainClass), location(ChildJvm.class)));
        path.add(location(Morvant.class));
        return List.copyOf(path);
    }

    public static Result run(Duration timeout, List<String> jvmArgs, List<String> classPath, String mainClass,
            String... args) throws IOException, InterruptedException {
        return run(true, timeout, List.of(), jvmArgs, classPath, null, Map.of(), mainClass, args);
    }

    /** As above, in the working folder given (null: this JVM's), with variables added to the environment. */
    public static Result run(Duration timeout, List<String> jvmArgs, List<String> classPath, Path folder,
            Map<String, String> environment, String mainClass, String... args)
            throws IOException, InterruptedException {
        return run(true, timeout, List.of(), jvmArgs, classPath, folder, environment, mainClass, args);
    }

    /**
     * As {@link #run(Duration, List, List, String, String...)}, but without this JVM's "morvant."
     * properties when {@code inheritProperties} is false (a child that must find the library itself).
     */
    public static Result run(boolean inheritProperties, Duration timeout, List<String> jvmArgs,
            List<String> classPath, String mainClass, String... args) throws IOException, InterruptedException {
        return run(inheritProperties, timeout, List.of(), jvmArgs, classPath, null, Map.of(), mainClass, args);
    }

    /**
     * As above, with variables added to the environment, and the command started by a wrapper
     * given as its first words (unshare, setpriv, env), none when empty.
     */
    public static Result run(boolean inheritProperties, Duration timeout, List<String> wrapper,
            Map<String, String> environment, List<String> jvmArgs, List<String> classPath, String mainClass,
            String... args) throws IOException, InterruptedException {
        return run(inheritProperties, timeout, wrapper, jvmArgs, classPath, null, environment, mainClass, args);
    }

    private static Result run(boolean inheritProperties, Duration timeout, List<String> wrapper,
            List<String> jvmArgs, List<String> classPath, Path folder, Map<String, String> environment,
            String mainClass, String... args) throws IOException, InterruptedException {
        List<String> command = new ArrayList<>(wrapper);
        // A JVM of another processor starts through the launcher of its test run (an emulator, or
        // the target's own dynamic loader), named by the property; the host's starts directly.
        String launcher = System.getProperty("morvant.test.launcher", "");
        if (!launcher.isEmpty()) command.add(launcher);
        command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator + "java");
        command.add("-Xcheck:jni");
        // This JVM's own VM tuning (a lighter JIT under an emulator) and native access, if any.
        ManagementFactory.getRuntimeMXBean().getInputArguments().stream()
            .filter(option -> option.startsWith("-XX:") || option.startsWith("--enable-native-access="))
            .forEach(command::add);
        command.add("-XX:-CreateCoredumpOnCrash");  // a FatalError leaves no core file behind
        // The same temporary folder (a 32-bit guest under an emulator has its own on a tmpfs).
        command.add("-Djava.io.tmpdir=" + System.getProperty("java.io.tmpdir"));
        System.getProperties().stringPropertyNames().stream()
            .filter(name -> inheritProperties && name.startsWith("morvant."))
            .sorted()
            .forEach(name -> command.add("-D" + name + "=" + System.getProperty(name)));
        command.addAll(jvmArgs);
        command.add("-cp");
        command.add(String.join(File.pathSeparator, classPath));
        command.add(mainClass);
        command.addAll(List.of(args));
        // Output to a file: reading a pipe would wait for a child that never ends.
        Path output = Files.createTempFile("morvant-child", ".out");
        try {
            ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true)
                .redirectOutput(output.toFile());
            if (folder != null) builder.directory(folder.toFile());
            builder.environment().putAll(environment);
            Process child = builder.start();
            boolean timedOut = false;
            try (OutputStream input = child.getOutputStream()) {
                if (!child.waitFor(timeout.toMillis(), TimeUnit.MILLISECONDS)) {
                    timedOut = true;
                    child.destroyForcibly();  // SIGKILL: a JVM stuck in the loader ignores SIGTERM
                    child.waitFor(30, TimeUnit.SECONDS);
                }
            }
            int exitCode = child.isAlive() ? -1 : child.exitValue();
            String text = new String(Files.readAllBytes(output), StandardCharsets.UTF_8);
            return new Result(exitCode, timedOut, text.lines().toList());
        } finally {
            Files.deleteIfExists(output);
        }
    }

    /**
     * The jar a class was loaded from: under the JUnit launcher, java.class.path names only the
     * launcher's own jar.
     */
    public static String location(Class<?> c) {
        try {
            return new File(c.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath();
        } catch (URISyntaxException e) {
            throw new IllegalStateException(e);
        }
    }
}
