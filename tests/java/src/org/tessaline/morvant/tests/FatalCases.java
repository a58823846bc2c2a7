package org.tessaline.morvant.tests;

import java.util.HashMap;
import java.util.Map;
import org.tessaline.morvant.tests.fixtures.OddAx;

/**
 * Main class of a child JVM (see {@link ChildJvm}) that runs the cases named by its arguments, in
 * turn, any of which could end the JVM through FatalError. For each it prints "calling <case>"
 * just before the call and "returned <the result's eight bytes as a long, in hex>" should the call
 * come back; it exits with 0 after the last.
 *
 * <p>A signature whose return type the call-by-name functions do not handle ("()x", say) names no
 * method that a lookup accepts: {@link #substitute} first makes the natives hand the library an
 * interposing JNIEnv that shows the JVM {@code to} wherever the library passes {@code from}, so
 * the lookup succeeds with the real method while the library dispatches on {@code from}.
 *
 * <p>The cases "paren-K-FORM" call a real method whose parameter's class name holds ')' followed
 * by the kind character K ({@link OddAx}); it returns an int, which must come back whole.
 */
final class FatalCases {
    private FatalCases() {}

    /** Makes later natives of this class pass the library an env that substitutes the string. */
    static native void substitute(String from, String to);

    /** JNU_CallStaticMethodByName(className, name, sig, arg); the result's eight bytes. */
    static native long callStatic(String className, String name, String sig, Object arg);

    /** JNU_CallMethodByName, or JNU_CallMethodByNameV when viaVaList, on obj with arg. */
    static native long callInstance(Object obj, String name, String sig, Object arg, boolean viaVaList);

    interface Case {
        long run() throws Exception;
    }

    /** The kinds that the character after a class name's ')' would give. */
    static final String PAREN_KINDS = "BVJQ";

    private static final Map<String, Case> CASES = new HashMap<>(Map.of(
        "static", () -> {
            substitute("()x", "()Ljava/lang/String;");
            return callStatic("java/lang/System", "lineSeparator", "()x", null);
        },
        "instance", () -> {
            substitute("()x", "()Ljava/lang/String;");
            return callInstance("text", "toString", "()x", null, false);
        },
        "instanceV", () -> {
            substitute("()x", "()Ljava/lang/String;");
            return callInstance("text", "toString", "()x", null, true);
        }));

    static {
        for (char kind : PAREN_KINDS.toCharArray()) {
            String sig = OddAx.countSignature(kind);
            CASES.put("paren-" + kind + "-static", () -> {
                renamed(kind);
                return callStatic(OddAx.renamedName(kind), "count", sig, null);
            });
            CASES.put("paren-" + kind + "-instance",
                () -> callInstance(odd(kind), "countOf", sig, null, false));
            CASES.put("paren-" + kind + "-instanceV",
                () -> callInstance(odd(kind), "countOf", sig, null, true));
        }
    }

    /** The copies defined so far: a class is defined once per loader. */
    private static final Map<Character, Class<?>> RENAMED = new HashMap<>();

    private static Class<?> renamed(char kind) throws Exception {
        Class<?> c = RENAMED.get(kind);
        if (c == null) RENAMED.put(kind, c = OddAx.renamed(kind));
        return c;
    }

    private static Object odd(char kind) throws Exception {
        return renamed(kind).getDeclaredConstructor().newInstance();
    }

    public static void main(String[] args) throws Exception {
        MorvantLibraries.load();
        for (String name : args) {
            Case c = CASES.get(name);
            if (c == null) throw new IllegalArgumentException("no case " + name);
            System.out.println("calling " + name);
            long result = c.run();
            System.out.println("returned " + Long.toHexString(result));
        }
    }
}
