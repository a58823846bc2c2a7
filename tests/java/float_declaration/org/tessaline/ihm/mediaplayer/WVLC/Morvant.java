package org.tessaline.ihm.mediaplayer.WVLC;

/**
 * The other declaration the Java side may give the two value natives: the value as a float.
 * VLC_VolumeSet is static and VLC_PositionSet an instance method, as either is allowed (no native
 * reads the object or class). Beside each stands an ordinary overload that takes an int, which
 * the natives must not take for their own declaration. Runs in a child JVM in place of the
 * library's own class, or in a class loader of its own beside it ({@code Binder}).
 */
public final class Morvant {
    /** What the ordinary overloads answer. */
    public static final int ORDINARY = -7;

    public static native int VLC_LoadLibrary(String path);

    public static native int VLC_VolumeSet(int object, float volume);

    public static int VLC_VolumeSet(int object, int volume) {
        return ORDINARY;
    }

    public native int VLC_PositionSet(int object, float position);

    public int VLC_PositionSet(int object, int position) {
        return ORDINARY;
    }
}
