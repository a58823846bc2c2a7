package org.tessaline.sabrelin;

import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;

/**
 * Image sender. Its natives bind to libmorvant and do nothing. The class loads libmorvant when it
 * is first used ({@link MorvantLoader#load()}); when that fails, its error (every attempt and its
 * reason) comes out of that first use, and the class stays unusable in its class loader.
 */
public class Sabrelin {
    static {
        MorvantLoader.load();
    }

    public native void Sabrelin_init();

    public native void Sabrelin_sendImage(int[] pixels, int width, int height);
}
