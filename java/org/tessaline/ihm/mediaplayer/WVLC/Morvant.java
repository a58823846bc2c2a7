package org.tessaline.ihm.mediaplayer.WVLC;

/**
 * Drives a media engine library through libmorvant's natives.
 *
 * <p>The class loads libmorvant when it is first used ({@link MorvantLoader#load()}), unless a
 * class of its class loader loaded it before ({@code System.loadLibrary("morvant")}, {@code
 * System.load(path)}); when that fails, its error (every attempt and its reason) comes out of
 * that first use, and the class stays unusable in its class loader. Call {@link #VLC_LoadLibrary}
 * with the engine library's path first ({@link MorvantLoader#engineProblem} tells why one does
 * not load). Until a load has succeeded,
 * every other native answers -1 and does nothing. Each call looks its engine entry point up by
 * name; -1 also means that the engine lacks the entry point. Otherwise the engine's own result
 * comes back unchanged.
 *
 * <p>The first argument of every engine call is the engine object number that {@link #VLC_Create}
 * returned. Strings handed to the engine stay allocated for the life of the process, since the
 * engine may keep them.
 */
public final class Morvant {
    static {
        MorvantLoader.load();
    }

    private Morvant() {}

    /**
     * Loads the engine library from {@code path} (replacing any earlier one). Returns 1 when it was
     * loaded, 0 when it could not be (the bridge is then not loaded). A null path leaves a
     * NullPointerException pending and returns 0. Loads nothing (0) for a path that names no regular
     * file (a FIFO, a device, a directory), holds U+0000, or holds a character that the platform
     * encoding cannot represent (in windows-1252, U+0080 to U+009F too: their bytes name other
     * characters). Entry points count only when the engine library itself defines
     * them, not a library it links.
     */
    public static native int VLC_LoadLibrary(String path);

    public static native int VLC_Create();

    /**
     * Start-up options, as platform strings; {@code count} goes to the engine unchanged. A count
     * beyond {@code options.length} would have the engine read past the options: it throws
     * IllegalArgumentException and returns -1.
     */
    public static native int VLC_Init(int object, int count, String[] options);

    /**
     * Adds a target with its options, both in modified UTF-8. The three ints go to the engine
     * unchanged (by the engine's convention: option count, mode, position); an option count
     * beyond {@code options.length}, or a string whose modified UTF-8 form exceeds 2^31-1 bytes,
     * throws IllegalArgumentException and returns -1.
     */
    public static native int VLC_AddTarget(int object, String target, String[] options,
                                           int optionCount, int mode, int position);

    public static native int VLC_Play(int object);
    public static native int VLC_Pause(int object);
    public static native int VLC_Stop(int object);
    public static native int VLC_IsPlaying(int object);

    public static native int VLC_PlaylistClear(int object);
    public static native int VLC_PlaylistNext(int object);
    public static native int VLC_PlaylistPrev(int object);
    public static native int VLC_PlaylistNumberOfItems(int object);
    public static native int VLC_PlaylistIndex(int object);

    public static native int VLC_VolumeGet(int object);
    /**
     * The volume travels as 32 bits. A Java side may declare this native and {@link
     * #VLC_PositionSet} with a float value instead; the engine then gets the float's bits.
     */
    public static native int VLC_VolumeSet(int object, int volume);
    public static native int VLC_VolumeMute(int object);

    /** The position travels as 32 bits; pass a float with {@link Float#floatToRawIntBits}. */
    public static native int VLC_PositionSet(int object, int position);
    public static native int VLC_TimeGet(int object);
    public static native int VLC_LengthGet(int object);

    /** Sets an int variable; the name goes to the engine as a platform string. */
    public static native int VLC_VariableSet(int object, String name, int value);
    /** The int in the variable's first four bytes, 0 when the engine stored nothing. */
    public static native int VLC_VariableGet(int object, String name);
    /** Sets a string variable; name and value go to the engine as platform strings. */
    public static native int VLC_VariableSetString(int object, String name, String value);

    public static native int VLC_CleanUp(int object);
    public static native int VLC_Destroy(int object);
}
