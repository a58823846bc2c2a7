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

    static {
        MorvantLibraries.load();
    }
}
