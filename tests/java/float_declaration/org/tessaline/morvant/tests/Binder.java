package org.tessaline.morvant.tests;

/**
 * Loads libmorvant for the class loader that defined this class, so that the natives of the
 * Morvant class of that loader bind: a library binds to the loader of the class that loads it.
 */
public final class Binder {
    private Binder() {}

    public static void load(String path) {
        System.load(path);
    }
}
