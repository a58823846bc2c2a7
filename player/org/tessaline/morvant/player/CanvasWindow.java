package org.tessaline.morvant.player;

import java.awt.Canvas;
import java.awt.Component;

/**
 * The native window of a {@link Canvas}, from the player's own JNI library
 * (libmorvant-player-window.so, over the JDK's public AWT native interface). Only a displayable
 * heavyweight {@code java.awt.Canvas} has a window of its own: a lightweight component (a
 * {@code JPanel}) has none, and the native interface on one reads a peer that is not there.
 */
public final class CanvasWindow {
    private CanvasWindow() {}

    /**
     * Loads the JDK's own libjawt.so, then the library at {@code path}, which names libjawt.so by
     * its soname only.
     */
    public static void load(String path) {
        System.loadLibrary("jawt");
        System.load(path);
    }

    /** The X11 window id of {@code component}, which must be a displayable {@code java.awt.Canvas}. */
    public static long of(Component component) {
        Canvas canvas = checked(component);
        long id = windowId(canvas);
        if (id == 0) throw new IllegalStateException("the AWT native interface gave no window for the Canvas");
        return id;
    }

    /** Tells the X server that the user is active, so that its screen saver does not start. */
    public static boolean resetScreenSaver(Component component) {
        return resetScreenSaver(checked(component));
    }

    private static Canvas checked(Component component) {
        if (!(component instanceof Canvas)) {
            throw new IllegalArgumentException("not a java.awt.Canvas: "
                                               + (component == null ? "null" : component.getClass().getName()));
        }
        if (!component.isDisplayable()) throw new IllegalArgumentException("the Canvas is not displayable");
        return (Canvas) component;
    }

    private static native long windowId(Canvas canvas);

    private static native boolean resetScreenSaver(Canvas canvas);
}
