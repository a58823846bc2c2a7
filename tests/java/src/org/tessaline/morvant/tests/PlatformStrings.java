package org.tessaline.morvant.tests;

/** Platform strings of Java strings, as libmorvant converts them. */
final class PlatformStrings {
    private PlatformStrings() {}

    /** The first {@code count} bytes of the platform string of {@code s}. */
    static native byte[] platformChars(String s, int count);

    static {
        MorvantLibraries.load();
    }
}
