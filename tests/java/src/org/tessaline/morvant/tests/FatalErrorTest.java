package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Signatures of a kind outside the table end the JVM through FatalError, in a child JVM. */
class FatalErrorTest {
    /** A case of {@link FatalCases} and the message it must die with. */
    static Stream<Arguments> cases() {
        return Stream.of(
            Arguments.of("static", "JNU_CallStaticMethodByName: illegal signature"),
            Arguments.of("instance", "JNU_CallMethodByNameV: illegal signature"),
            Arguments.of("instanceV", "JNU_CallMethodByNameV: illegal signature"),
            Arguments.of("substituted", "JNU_CallMethodByNameV: illegal signature"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void endsTheJvmWithTheFunctionsMessage(String name, String message) throws Exception {
        ChildJvm.Result r = ChildJvm.run(FatalCases.class, name);
        String report = "child output, exit " + r.exitCode() + ":\n" + r.output().replace("FATAL", "F-A-T-A-L");
        assertNotEquals(0, r.exitCode(), report);
        List<String> fatal = r.lines().stream().filter(l -> l.contains("FATAL ERROR")).toList();
        assertEquals(List.of("FATAL ERROR in native method: " + message), fatal, report);
        assertEquals(List.of("calling " + name),
            r.lines().stream().filter(l -> l.startsWith("calling") || l.equals("returned")).toList(), report);
        assertEquals(List.of(),
            r.lines().stream().filter(l -> l.contains("WARNING in native method")).toList(), report);
    }
}
