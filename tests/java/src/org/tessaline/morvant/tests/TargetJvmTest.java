package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The run's JVMs are those of the processor the tree was built for ("morvant.test.os.arch"): a
 * tree cross-built for another processor must not pass in the host's JVM, and its child JVMs start
 * through the same launcher.
 */
class TargetJvmTest {
    private static final String EXPECTED = System.getProperty("morvant.test.os.arch");

    /** A child's main: its os.arch and data model on one line. */
    static final class Report {
        public static void main(String[] args) {
            System.out.println(System.getProperty("os.arch") + " " + System.getProperty("sun.arch.data.model"));
        }
    }

    @Test
    void thisJvmIsTheTargets() {
        assertEquals(EXPECTED, System.getProperty("os.arch"));
    }

    @Test
    void aChildJvmIsTheTargetsToo() throws Exception {
        ChildJvm.Result r = ChildJvm.run(Report.class);
        assertEquals(0, r.exitCode(), r.output());
        assertEquals(List.of(EXPECTED + " " + System.getProperty("sun.arch.data.model")), r.lines());
    }
}
