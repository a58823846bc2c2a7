package org.tessaline.morvant.tests;

import java.io.File;
import java.io.IOException;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * Runs a main class of the test jar in a child JVM: the same java binary under -Xcheck:jni, the
 * test jar and morvant.jar as class path, and this JVM's "morvant." system properties (library
 * paths, encoding) passed on; no core dump on a crash. Standard output and error are captured together and never reach this
 * JVM's own output, so a child that dies in FatalError does not trip the JNI-warning scan of the
 * test run.
 *
 * <p>For fatal-error paths, add a case to {@link FatalCases} (the child's main) and a row to
 * {@link FatalErrorTest}, which checks the exact "FATAL ERROR in native method: ..." line and a
 * non-zero exit.
 */
final class ChildJvm {
    record Result(int exitCode, List<String> lines) {
        String output() {
            return String.join("\n", lines);
        }
    }

    private ChildJvm() {}

    static Result run(Class<?> mainClass, String... args) throws IOException, InterruptedException {
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator + "java");
        command.add("-Xcheck:jni");
        command.add("-XX:-CreateCoredumpOnCrash");  // a FatalError leaves no core file behind
        System.getProperties().stringPropertyNames().stream()
            .filter(name -> name.startsWith("morvant."))
            .sorted()
            .forEach(name -> command.add("-D" + name + "=" + System.getProperty(name)));
        command.add("-cp");
        command.add(location(ChildJvm.class) + File.pathSeparator + location(Morvant.class));
        command.add(mainClass.getName());
        command.addAll(List.of(args));
        Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
        child.getOutputStream().close();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int exitCode = child.waitFor();
        return new Result(exitCode, output.lines().toList());
    }

    // The jar a class was loaded from: under the JUnit launcher, java.class.path names only the
    // launcher's own jar.
    private static String location(Class<?> c) {
        try {
            return new File(c.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath();
        } catch (URISyntaxException e) {
            throw new IllegalStateException(e);
        }
    }
}
