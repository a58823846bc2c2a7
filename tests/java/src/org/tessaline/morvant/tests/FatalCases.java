package org.tessaline.morvant.tests;

import java.util.Map;
import org.tessaline.morvant.tests.fixtures.OddAx;

/**
 * Main class of a child JVM (see {@link ChildJvm}) that runs one case, named by its argument, that
 * is expected to end the JVM through FatalError. It prints "calling <case>" just before the fatal
 * call and "returned" should the call come back; it then exits with 0, which the parent test takes
 * as a failure.
 *
 * <p>The call-by-name cases use a real method whose signature's first ')' sits inside a class
 * name ({@link OddAx}), so the JVM's own lookup succeeds. A signature that no lookup accepts
 * (a field signature "x", say) needs {@link #substitute} first: from then on the natives hand the
 * library an interposing JNIEnv that shows the JVM {@code to} wherever the library passes {@code
 * from}, so the lookup succeeds with the real member while the library dispatches on {@code from}.
 */
final class FatalCases {
    private FatalCases() {}

    /** Makes later natives of this class pass the library an env that substitutes the string. */
    static native void substitute(String from, String to);

    /** JNU_CallStaticMethodByName(className, name, sig, arg). */
    static native void callStatic(String className, String name, String sig, Object arg);

    /** JNU_CallMethodByName, or JNU_CallMethodByNameV when viaVaList, on obj with arg. */
    static native void callInstance(Object obj, String name, String sig, Object arg, boolean viaVaList);

    interface Case {
        void run() throws Exception;
    }

    private static final Map<String, Case> CASES = Map.of(
        "static", () -> callStatic(OddAx.RENAMED, "take", OddAx.TAKES_ONE, null),
        "instance", () -> callInstance(odd(), "give", OddAx.TAKES_ONE, null, false),
        "instanceV", () -> callInstance(odd(), "give", OddAx.TAKES_ONE, null, true),
        "substituted", () -> {
            substitute("()x", "()Ljava/lang/String;");
            callInstance("text", "toString", "()x", null, true);
        });

    private static Class<?> renamed;

    private static Object odd() throws Exception {
        return renamed.getDeclaredConstructor().newInstance();
    }

    public static void main(String[] args) throws Exception {
        MorvantLibraries.load();
        renamed = OddAx.renamed();
        Case c = CASES.get(args[0]);
        if (c == null) throw new IllegalArgumentException("no case " + args[0]);
        System.out.println("calling " + args[0]);
        c.run();
        System.out.println("returned");
    }
}
