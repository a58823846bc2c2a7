package org.tessaline.morvant.tests;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.HexFormat;
import java.util.List;
import java.util.jar.JarFile;
import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;

/** The library's jars as the tests read them: morvant.jar and morvant-all-platforms.jar. */
final class PlatformJars {
    /** A line of the jar's index morvant-native/platforms.txt. */
    record Entry(String platform, String version, String sha256, String file) {}

    private PlatformJars() {}

    /** The tree's morvant-all-platforms.jar (property morvant.test.platforms.jar). */
    static Path platformsJar() {
        return Path.of(MorvantLibraries.path("morvant.test.platforms.jar"));
    }

    static List<Entry> index(Path jar) throws IOException {
        try (JarFile j = new JarFile(jar.toFile())) {
            var e = j.getJarEntry("morvant-native/platforms.txt");
            if (e == null) return List.of();
            try (InputStream in = j.getInputStream(e)) {
                return new String(in.readAllBytes(), StandardCharsets.UTF_8).lines()
                    .map(line -> line.split(" "))
                    .map(w -> new Entry(w[0], w[1], w[2], w[3]))
                    .toList();
            }
        }
    }

    static List<String> carried(Path jar) throws IOException {
        return index(jar).stream().map(Entry::platform).toList();
    }

    /** The index entry of this JVM's platform. */
    static Entry ownEntry() throws IOException {
        String platform = MorvantLoader.platform();
        return index(platformsJar()).stream().filter(e -> e.platform().equals(platform)).findFirst()
            .orElseThrow(() -> new AssertionError("the jar carries no " + platform));
    }

    static String sha256(Path file) throws IOException {
        try {
            return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(Files.readAllBytes(file)));
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }
}
