package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.util.List;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** A field signature of a kind outside the table ends the JVM through FatalError, in a child JVM. */
class FieldFatalErrorTest {
    @ParameterizedTest(name = "{0}")
    @CsvSource({
        "get, JNU_GetFieldByName: illegal signature",
        "set, JNU_SetFieldByName: illegal signature",
        "getStatic, JNU_GetStaticFieldByName: illegal signature",
        "setStatic, JNU_SetStaticFieldByName: illegal signature",
    })
    void endsTheJvmWithTheFunctionsMessage(String name, String message) throws Exception {
        ChildJvm.Result r = ChildJvm.run(FieldFatalCases.class, name);
        String report = "child output, exit " + r.exitCode() + ":\n" + r.output().replace("FATAL", "F-A-T-A-L");
        assertNotEquals(0, r.exitCode(), report);
        assertEquals(List.of("FATAL ERROR in native method: " + message),
            r.lines().stream().filter(l -> l.contains("FATAL ERROR")).toList(), report);
        assertEquals(List.of("calling " + name),
            r.lines().stream().filter(l -> l.startsWith("calling") || l.equals("returned")).toList(), report);
        assertEquals(List.of(),
            r.lines().stream().filter(l -> l.contains("WARNING in native method")).toList(), report);
    }
}
