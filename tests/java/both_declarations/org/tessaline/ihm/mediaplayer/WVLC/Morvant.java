package org.tessaline.ihm.mediaplayer.WVLC;

/**
 * VLC_VolumeSet declared native both with an int and with a float value: both bind to the one
 * export, which cannot tell which of the two was called. Loaded in a class loader of its own.
 */
public final class Morvant {
    public static native int VLC_VolumeSet(int object, int volume);

    public static native int VLC_VolumeSet(int object, float volume);
}
