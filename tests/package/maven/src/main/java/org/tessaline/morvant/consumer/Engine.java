package org.tessaline.morvant.consumer;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/** Compiles only against the Morvant class of the artifact that Maven resolved. */
public final class Engine {
    private Engine() {}

    public static boolean load(String path) {
        return Morvant.VLC_LoadLibrary(path) == 1;
    }
}
