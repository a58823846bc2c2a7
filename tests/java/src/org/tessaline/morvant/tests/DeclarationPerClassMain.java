package org.tessaline.morvant.tests;

import java.lang.ref.WeakReference;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * Main class of a child JVM of {@link FloatDeclarationTest}: Morvant classes of three class loaders
 * bind one mapped libmorvant, each through a hard link of its own (a path binds in one loader
 * only; the links name one file, which the process maps once). In turn:
 * <ol>
 *   <li>an int-declared class in a loader of its own calls VLC_VolumeSet, and its loader is then
 *       dropped until it is collected (the library outlives the class, as in a redeployment);
 *   <li>the float-declared class, in a loader of its own, calls both value natives;
 *   <li>the library's own int-declared class, in this JVM's loader, calls both;
 *   <li>a class that declares VLC_VolumeSet native with both values calls the float one.
 * </ol>
 * Prints each step's results, whether the first loader was collected, then what the recording
 * engine heard. Arguments: morvant.jar, the float-declaration jar, the both-declarations jar.
 */
final class DeclarationPerClassMain {
    static final int HALF = Float.floatToRawIntBits(0.5f);
    static final float QUARTER = 0.25f;

    private DeclarationPerClassMain() {}

    public static void main(String[] args) throws Exception {
        MorvantLibraries.load();
        if (Morvant.VLC_LoadLibrary(EngineProbe.RECORDING) != 1) throw new IllegalStateException("recording engine");
        EngineProbe.reset(EngineProbe.RECORDING);
        Path library = Path.of(MorvantLibraries.path("morvant.library"));
        // Hard links: another name of the same file, which must lie on the library's file system.
        Path links = Files.createTempDirectory(library.getParent(), "links");
        try {
            WeakReference<ClassLoader> first = intClassOnce(jar(args[0]), jar(args[1]), link(library, links, 1));
            for (int i = 0; i < 100 && first.get() != null; i++) {
                System.gc();
                Thread.sleep(10);
            }
            System.out.println("first loader collected " + (first.get() == null));

            try (URLClassLoader loader = new URLClassLoader(new URL[] {jar(args[1])}, ClassLoader.getPlatformClassLoader())) {
                bind(loader, link(library, links, 2));
                Class<?> floats = loader.loadClass(Morvant.class.getName());
                Object instance = floats.getDeclaredConstructor().newInstance();
                for (int i = 0; i < 2; i++) {
                    System.out.println("float class " + floats.getMethod("VLC_VolumeSet", int.class, float.class).invoke(null, 7, QUARTER)
                        + " " + floats.getMethod("VLC_PositionSet", int.class, float.class).invoke(instance, 7, QUARTER));
                }
                System.out.println("own class " + Morvant.VLC_VolumeSet(7, 5) + " " + Morvant.VLC_PositionSet(7, 6));
            }
            // The float jar after it for the Binder.
            try (URLClassLoader loader = new URLClassLoader(new URL[] {jar(args[2]), jar(args[1])},
                     ClassLoader.getPlatformClassLoader())) {
                bind(loader, link(library, links, 3));
                Class<?> both = loader.loadClass(Morvant.class.getName());
                try {
                    System.out.println("both class " + both.getMethod("VLC_VolumeSet", int.class, float.class).invoke(null, 7, 2.0f));
                } catch (InvocationTargetException e) {
                    System.out.println("both class threw " + e.getCause().getClass().getName());
                }
            }
        } finally {
            // By name, not by listing the folder: a 32-bit guest under an emulator cannot list
            // one on ext4.
            for (int n = 1; n <= 3; n++) Files.deleteIfExists(linkName(library, links, n));
            Files.delete(links);
        }
        System.out.print(EngineProbe.log(EngineProbe.RECORDING));
    }

    /** The int-declared class of morvant.jar in a loader of its own, called once; its loader, weakly. */
    static WeakReference<ClassLoader> intClassOnce(URL morvantJar, URL floatJar, Path link) throws Exception {
        // morvant.jar comes first: its Morvant is the one this loader defines.
        URLClassLoader loader = new URLClassLoader(new URL[] {morvantJar, floatJar}, ClassLoader.getPlatformClassLoader());
        bind(loader, link);
        Class<?> ints = loader.loadClass(Morvant.class.getName());
        System.out.println("int class " + ints.getMethod("VLC_VolumeSet", int.class, int.class).invoke(null, 7, HALF));
        loader.close();
        return new WeakReference<>(loader);
    }

    static void bind(ClassLoader loader, Path library) throws Exception {
        loader.loadClass("org.tessaline.morvant.tests.Binder").getMethod("load", String.class).invoke(null, library.toString());
    }

    static Path linkName(Path library, Path links, int n) {
        return links.resolve(n + "-" + library.getFileName());
    }

    static Path link(Path library, Path links, int n) throws Exception {
        return Files.createLink(linkName(library, links, n), library);
    }

    static URL jar(String path) throws Exception {
        return Path.of(path).toUri().toURL();
    }
}
