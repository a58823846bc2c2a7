package org.tessaline.morvant.tests;

/** Java strings of platform strings, as libmorvant decodes them. */
public final class DecodedStrings {
    private DecodedStrings() {}

    /** JNU_NewStringPlatform of the bytes (a NUL is put behind them). */
    static native String newStringPlatform(byte[] bytes);

    /** The same through the NewStringPlatform alias. */
    static native String newStringPlatformAlias(byte[] bytes);

    /** The bytes decoded, then encoded again; the encoded bytes before the NUL. */
    static native byte[] roundTrip(byte[] bytes);

    /**
     * JNU_NewStringPlatform of {@code count} bytes {@code value} made in native memory, with no Java
     * array of them. IllegalStateException when the native memory cannot be had.
     */
    public static native String newStringPlatformOfRepeated(byte value, int count);

    static {
        MorvantLibraries.load();
    }
}
