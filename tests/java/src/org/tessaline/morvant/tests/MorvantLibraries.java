package org.tessaline.morvant.tests;

/**
 * Loads libmorvant and the test-support library once per JVM, after fixing
 * "sun.jnu.encoding" as the test run asked (property morvant.test.jnu.encoding;
 * the value UNSET clears it), before the library's first conversion.
 */
public final class MorvantLibraries {
    private static boolean loaded;

    private MorvantLibraries() {}

    public static synchronized void load() {
        if (loaded) return;
        String encoding = System.getProperty("morvant.test.jnu.encoding");
        if ("UNSET".equals(encoding)) {
            System.clearProperty("sun.jnu.encoding");
        } else if (encoding != null) {
            System.setProperty("sun.jnu.encoding", encoding);
        }
        System.load(path("morvant.library"));
        System.load(path("morvant.testsupport.library"));
        loaded = true;
    }

    public static String path(String property) {
        String p = System.getProperty(property);
        if (p == null) throw new IllegalStateException("system property " + property + " is not set");
        return p;
    }
}
