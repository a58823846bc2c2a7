package org.tessaline.ihm.mediaplayer.WVLC;

/**
 * The other declaration the Java side may give the two value natives: the value as a float.
 * VLC_VolumeSet is static and VLC_PositionSet an instance method, as either is allowed (no native
 * reads the object or class). Runs in a child JVM in place of the library's own class.
 */
public final class Morvant {
    public static native int VLC_LoadLibrary(String path);

    public static native int VLC_VolumeSet(int object, float volume);

    public native int VLC_PositionSet(int object, float position);
}
