package org.tessaline.morvant.tests;

/** Reads and steers a recording engine library, named by its path. */
public final class EngineProbe {
    public static final String RECORDING = MorvantLibraries.path("morvant.engine.recording");
    public static final String NO_INDEX = MorvantLibraries.path("morvant.engine.noindex");
    public static final String ALT = MorvantLibraries.path("morvant.engine.alt");

    private EngineProbe() {}

    /** The calls recorded since the last reset, one line each. */
    public static native String log(String enginePath);

    public static native void reset(String enginePath);

    public static native void setResult(String enginePath, String entryPoint, int value);

    /** The calls kept since the last reset, formatted again from the pointers they were given. */
    public static native String reread(String enginePath);

    /** How many slots of each vector the engine reads; negative: as many as the count argument. */
    public static native void setSlots(String enginePath, int slots);

    /** Whether VLC_VariableSet logs its value as the string it points at. */
    public static native void setStringValues(String enginePath, boolean on);

    /** Whether strings are logged as "#LENGTH:HEX", their length and last two bytes. */
    public static native void setLengths(String enginePath, boolean on);

    /** Whether VLC_VariableGet stores {@code value} in the value's int (else it writes nothing). */
    public static native void storeOnGet(String enginePath, boolean store, int value);

    /**
     * Whether the library reads the value of VLC_VolumeSet and VLC_PositionSet where an int one
     * arrives, whatever its declaration: the same register or stack slot takes both (the build's
     * answer, from the bridge's own header).
     */
    public static native boolean valueSharesTheIntsSlot();

    static {
        MorvantLibraries.load();
    }
}
