package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.tessaline.morvant.tests.fixtures.OddAx;

/**
 * Signatures of a kind outside the table end the JVM through FatalError, and a ')' inside a
 * parameter's class name is no return kind, in child JVMs.
 */
class FatalErrorTest {
    /** A case of {@link FatalCases} and the message it must die with. */
    static Stream<Arguments> cases() {
        return Stream.of(
            Arguments.of("static", "JNU_CallStaticMethodByName: illegal signature"),
            Arguments.of("instance", "JNU_CallMethodByNameV: illegal signature"),
            Arguments.of("instanceV", "JNU_CallMethodByNameV: illegal signature"));
    }

    /**
     * The int of "(LOdd)K;)I" comes back whole, for every class-name kind K of {@link
     * FatalCases#PAREN_KINDS} in every form: not as a byte (B), as void (V), with the upper half of
     * a long (J), nor does the JVM end (Q). All in one child JVM, which the first fault would end.
     */
    @Test
    void aParenthesisInAParametersClassNameIsNoReturnKind() throws Exception {
        List<String> names = FatalCases.PAREN_KINDS.chars().boxed()
            .flatMap(kind -> Stream.of("static", "instance", "instanceV").map(form -> "paren-" + (char) kind.intValue() + "-" + form))
            .toList();
        ChildJvm.Result r = ChildJvm.run(FatalCases.class, names.toArray(String[]::new));
        List<String> expected = names.stream()
            .flatMap(name -> Stream.of("calling " + name,
                "returned " + Long.toHexString(MachineBytes.jvalueAsLong(OddAx.COUNT, 4))))
            .toList();
        assertEquals(expected,
            r.lines().stream().filter(l -> l.startsWith("calling") || l.startsWith("returned")).toList(), r.report());
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of(), r.jniWarnings(), r.report());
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
            r.lines().stream().filter(l -> l.startsWith("calling") || l.startsWith("returned")).toList(), report);
        assertEquals(List.of(),
            r.lines().stream().filter(l -> l.contains("WARNING in native method")).toList(), report);
    }
}
