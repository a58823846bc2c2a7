package org.tessaline.morvant.bench;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/** The Java side of the benchmarks: native call loops and by-name targets. */
public final class BenchCalls {
    /** Read and written by name and by field ID. */
    public int value = 7;

    /** Called by name and by method ID. */
    public int add(int x) {
        return value + x;
    }

    /** Registered by the benchmark binary; returns its argument. */
    static native int emptyNative(int object);

    /**
     * libmorvant's VLC_VolumeSet, registered by the benchmark binary under a float declaration of
     * its own: the native finds out from this class how its value arrives.
     */
    static native int VLC_VolumeSet(int object, float volume);

    /** Loads libmorvant for the Morvant natives and the benchmark engine through it. */
    public static int setUp(String library, String engine) {
        System.load(library);
        return Morvant.VLC_LoadLibrary(engine);
    }

    public static int playLoop(int object, int times) {
        int sum = 0;
        for (int i = 0; i < times; i++) sum += Morvant.VLC_Play(object);
        return sum;
    }

    public static int volumeLoop(int object, int times) {
        int sum = 0;
        for (int i = 0; i < times; i++) sum += VLC_VolumeSet(object, 0.5f);
        return sum;
    }

    public static int emptyLoop(int object, int times) {
        int sum = 0;
        for (int i = 0; i < times; i++) sum += emptyNative(object);
        return sum;
    }
}
