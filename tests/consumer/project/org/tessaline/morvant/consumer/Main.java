package org.tessaline.morvant.consumer;

import java.nio.file.Path;

/**
 * Loads libmorvant as a Java application does ({@code System.loadLibrary("morvant")}, from
 * java.library.path), then the consumer's JNI library (path as the first argument), and checks
 * what its natives give; the JNU_ functions must come from the libmorvant named by the second
 * argument.
 */
public final class Main {
    static native String greeting();

    static native void fail(String message);

    static native String jnuLibrary();

    public static void main(String[] args) throws java.io.IOException {
        System.loadLibrary("morvant");
        System.load(args[0]);
        check("greeting", "hello from a consumer", greeting());
        try {
            fail("raised by name");
            throw new AssertionError("fail did not throw");
        } catch (IllegalStateException e) {
            check("exception message", "raised by name", e.getMessage());
        }
        String library = jnuLibrary();
        if (library == null
                || !Path.of(library).toRealPath().equals(Path.of(args[1]).toRealPath())) {
            throw new AssertionError("JNU_ functions bound to " + library);
        }
        System.out.println("consumer: ok (" + library + ")");
    }

    private static void check(String what, String expected, String actual) {
        if (!expected.equals(actual)) {
            throw new AssertionError(what + ": expected \"" + expected + "\", got \"" + actual + "\"");
        }
    }
}
