package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.DataInputStream;
import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * The library's own jars, plain and with every platform: classes for a Java 8 runtime (class-file
 * version 52) and the manifest's module name, title and version.
 */
class JarsTest {
    static final int JAVA_8_CLASS_FILE = 52;

    static Stream<Path> jars() {
        return Stream.of(Path.of(ChildJvm.location(Morvant.class)), PlatformJars.platformsJar());
    }

    @ParameterizedTest
    @MethodSource("jars")
    void everyClassIsForJava8(Path jar) throws IOException {
        List<String> classes = new ArrayList<>();
        try (JarFile j = new JarFile(jar.toFile())) {
            for (JarEntry e : j.stream().filter(e -> e.getName().endsWith(".class")).toList()) {
                try (DataInputStream in = new DataInputStream(j.getInputStream(e))) {
                    assertEquals(0xCAFEBABE, in.readInt(), e.getName());
                    in.readUnsignedShort();  // minor version
                    assertEquals(JAVA_8_CLASS_FILE, in.readUnsignedShort(), e.getName());
                }
                classes.add(e.getName());
            }
        }
        assertFalse(classes.isEmpty(), jar + " holds no class");
    }

    @ParameterizedTest
    @MethodSource("jars")
    void theManifestNamesModuleTitleAndVersion(Path jar) throws IOException {
        try (JarFile j = new JarFile(jar.toFile())) {
            Attributes main = j.getManifest().getMainAttributes();
            assertEquals("org.tessaline.morvant", main.getValue("Automatic-Module-Name"));
            assertEquals("morvant", main.getValue("Implementation-Title"));
            assertEquals(MorvantLibraries.path("morvant.test.version"), main.getValue("Implementation-Version"));
        }
    }
}
