package org.tessaline.morvant.consumer;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/** A first native with no loading before it: the jar's classes load the library themselves. */
public final class Main {
    private Main() {}

    public static void main(String[] args) {
        System.out.println("VLC_Create " + Morvant.VLC_Create());
    }
}
