package org.tessaline.sabrelin;

/** Image sender. Its natives bind to libmorvant and do nothing. */
public class Sabrelin {
    public native void Sabrelin_init();

    public native void Sabrelin_sendImage(int[] pixels, int width, int height);
}
