package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.tests.LoaderRuns.assertNotLoaded;

import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

/**
 * Two class loaders of one JVM, as an application server's redeploy makes them, each loading the
 * library through MorvantLoader: each gets a library whose natives bind, with state of its own (a
 * hard link, which the JVM would take, gives the library already loaded), whichever way the
 * library comes: the jar's own, morvant.library, java.library.path.
 */
@Tag("loader")
class LoaderClassLoaderTest {
    @TempDir Path dir;

    /**
     * A child's main: [jar, engine, other engine]. Two class loaders over the jar load the library;
     * the first then loads the engine, the second the other engine, and both create an engine
     * object after each.
     */
    static final class TwoLoaders {
        public static void main(String[] args) throws Exception {
            URL jar = Path.of(args[0]).toUri().toURL();
            ClassLoader[] loaders = new ClassLoader[2];
            for (int i = 0; i < 2; i++) {
                loaders[i] = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader());
                Class<?> loader = Class.forName("org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader", true, loaders[i]);
                try {
                    System.out.println("loaded " + loader.getMethod("load").invoke(null));
                } catch (InvocationTargetException e) {
                    System.out.println("error " + e.getCause().getMessage());
                    System.exit(LoaderRuns.EXIT_NOT_LOADED);
                }
            }
            for (int i = 0; i < 2; i++) {
                Class<?> morvant = Class.forName("org.tessaline.ihm.mediaplayer.WVLC.Morvant", true, loaders[i]);
                morvant.getMethod("VLC_LoadLibrary", String.class).invoke(null, args[1 + i]);
                StringBuilder line = new StringBuilder("VLC_Create");
                for (ClassLoader l : loaders) {
                    line.append(' ').append(Class.forName("org.tessaline.ihm.mediaplayer.WVLC.Morvant", true, l)
                                                .getMethod("VLC_Create").invoke(null));
                }
                System.out.println(line);
            }
        }
    }

    enum Way {
        THE_JARS_OWN {
            List<String> jvmArgs() {
                return List.of();
            }

            String loaded(Path dir) throws IOException {
                return LoaderRuns.unpacked(dir.resolve("cache/morvant")).toString();
            }
        },
        MORVANT_LIBRARY {
            List<String> jvmArgs() {
                return List.of("-Dmorvant.library=" + MorvantLibraries.path("morvant.library"));
            }

            String loaded(Path dir) {
                return MorvantLibraries.path("morvant.library");
            }
        },
        /** With the jar without libraries, which takes the one on java.library.path. */
        JAVA_LIBRARY_PATH {
            String jar() {
                return ChildJvm.location(org.tessaline.ihm.mediaplayer.WVLC.Morvant.class);
            }

            List<String> jvmArgs() {
                return List.of("-Djava.library.path=" + Path.of(MorvantLibraries.path("morvant.library")).getParent());
            }

            String loaded(Path dir) {
                return "java.library.path";
            }
        };

        String jar() {
            return PlatformJars.platformsJar().toString();
        }

        abstract List<String> jvmArgs();

        abstract String loaded(Path dir) throws IOException;
    }

    ChildJvm.Result run(Way way, Map<String, String> environment, List<String> jvmArgs)
            throws IOException, InterruptedException {
        List<String> all = new java.util.ArrayList<>(way.jvmArgs());
        all.addAll(jvmArgs);
        return new LoaderRuns(dir).run(TwoLoaders.class, List.of(), List.of(), environment, all,
                                       way.jar(), MorvantLibraries.path("morvant.engine.recording"),
                                       MorvantLibraries.path("morvant.engine.alt"));
    }

    @ParameterizedTest
    @EnumSource(Way.class)
    void eachClassLoaderGetsALibraryOfItsOwn(Way way) throws Exception {
        ChildJvm.Result r = run(way, Map.of(), List.of());
        String loaded = "loaded " + way.loaded(dir);
        // The recording engine answers 100, the other one 200, a library without an engine -1.
        assertEquals(List.of(loaded, loaded, "VLC_Create 100 -1", "VLC_Create 100 200"), r.lines(), r.report());
        try (Stream<Path> s = Files.walk(dir.resolve("cache"))) {
            assertEquals(List.of(), s.filter(p -> p.getFileName().toString().contains("-copy-")).toList(),
                         "the copy is removed once loaded");
        }
    }

    @Test
    void whereNoCopyCanBeMadeTheErrorSaysWhyAndWhatToDo() throws Exception {
        Path regular = Files.writeString(dir.resolve("regular"), "a file, not a folder");
        ChildJvm.Result r = run(Way.MORVANT_LIBRARY, Map.of("XDG_CACHE_HOME", regular.toString()),
                                List.of("-Djava.io.tmpdir=" + regular));
        assertNotLoaded(r, "1. the file of the property morvant.library, " + MorvantLibraries.path("morvant.library")
                               + ", in another class loader: a copy for this class loader in the user's cache folder: ",
                        "2. the file of the property morvant.library", "in a new folder under java.io.tmpdir=" + regular,
                        "set the system property morvant.unpack.dir to a folder of your own");
        // (A newer JVM warns of the missing java.io.tmpdir first.)
        assertTrue(r.lines().contains("loaded " + MorvantLibraries.path("morvant.library")), r.report());
    }
}
