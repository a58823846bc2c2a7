package org.tessaline.morvant.tests;

import java.util.Map;
import org.tessaline.morvant.tests.fixtures.FieldFixture;

/**
 * Main class of a child JVM (see {@link ChildJvm}) that makes one field access by name, named by
 * its argument, with a signature whose type character is none of the ten. The JVM is shown "I" in
 * its place, so the lookup finds an int field and the library reaches its dispatch. Prints
 * "calling <case>" before the access and "returned" should it come back.
 */
final class FieldFatalCases {
    private FieldFatalCases() {}

    static final String FIXTURE = "org/tessaline/morvant/tests/fixtures/FieldFixture";

    /** A get or set of field name on obj, or static on className when obj is null. */
    static native void access(Object obj, String className, String name, String sig, boolean set);

    private static final Map<String, Runnable> CASES = Map.of(
        "get", () -> access(new FieldFixture(), null, "i", "V", false),
        "set", () -> access(new FieldFixture(), null, "i", "z", true),
        "getStatic", () -> access(null, FIXTURE, "si", "x", false),
        "setStatic", () -> access(null, FIXTURE, "si", "V", true));

    public static void main(String[] args) {
        MorvantLibraries.load();
        Runnable c = CASES.get(args[0]);
        if (c == null) throw new IllegalArgumentException("no case " + args[0]);
        System.out.println("calling " + args[0]);
        c.run();
        System.out.println("returned");
    }
}
