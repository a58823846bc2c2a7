package org.tessaline.ihm.mediaplayer.WVLC;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * Loads libmorvant for {@link Morvant} and {@code Sabrelin}: call {@link #load()} once before the
 * first native. It loads into this class's class loader, the one that binds the natives, and tries
 * in this order:
 *
 * <ol>
 *   <li>the file that the system property {@code morvant.library} names, when it is set (then
 *       nothing else is tried);
 *   <li>{@code System.loadLibrary("morvant")}, for a library on {@code java.library.path} (the
 *       Debian package's);
 *   <li>the library of this platform that the jar carries ({@code morvant-all-platforms.jar}),
 *       unpacked once into a folder named after the version and the file's hash, under the folder
 *       that the system property {@code morvant.unpack.dir} names, else under {@code
 *       java.io.tmpdir}. Later runs reuse the file after checking its hash again.
 * </ol>
 *
 * <p>When none loads, one {@link UnsatisfiedLinkError} lists each attempt with its reason, the
 * platform detected and the platforms that the jar carries.
 */
public final class MorvantLoader {
    /** The folder in the jar that holds one sub-folder per platform and their index. */
    static final String NATIVE_FOLDER = "/morvant-native/";

    private static String loadedFrom;

    private MorvantLoader() {}

    /**
     * Loads the library unless this class already did, and returns where it came from: the file's
     * path, or {@code "java.library.path"}.
     *
     * @throws UnsatisfiedLinkError when no attempt loads it
     */
    public static synchronized String load() {
        if (loadedFrom != null) return loadedFrom;
        List<String> attempts = new ArrayList<String>();
        String explicit = System.getProperty("morvant.library");
        if (explicit != null) {
            String path = new File(explicit).getAbsolutePath();
            try {
                System.load(path);
                return loadedFrom = path;
            } catch (UnsatisfiedLinkError e) {
                attempts.add("the file of the property morvant.library, " + path + ": " + e.getMessage());
            }
        } else {
            try {
                System.loadLibrary("morvant");
                return loadedFrom = "java.library.path";
            } catch (UnsatisfiedLinkError e) {
                attempts.add("System.loadLibrary(\"morvant\") on java.library.path="
                             + System.getProperty("java.library.path") + ": " + e.getMessage());
            }
            String fromJar = loadFromJar(attempts);
            if (fromJar != null) return loadedFrom = fromJar;
        }
        throw new UnsatisfiedLinkError(report(attempts));
    }

    /**
     * The platform name, as the jar's folders are named, of a JVM with these {@code os.name} and
     * {@code os.arch} values: "linux-x86_64", "linux-x86", "linux-aarch64", "windows-x86",
     * "windows-x86_64"; other systems and processors in the same form.
     */
    public static String platform(String osName, String osArch) {
        String os = osName.toLowerCase(Locale.ROOT);
        if (os.startsWith("windows")) {
            os = "windows";
        } else if (os.startsWith("mac") || os.startsWith("darwin")) {
            os = "macos";
        } else if (os.equals("sunos")) {
            os = "solaris";
        } else {
            os = os.replaceAll("[^a-z0-9]+", "");
        }
        String arch = osArch.toLowerCase(Locale.ROOT);
        if (arch.equals("amd64") || arch.equals("x86_64") || arch.equals("x64")) {
            arch = "x86_64";
        } else if (arch.equals("x86") || arch.matches("i[3-6]86")) {
            arch = "x86";
        } else if (arch.equals("arm64")) {
            arch = "aarch64";
        } else {
            arch = arch.replaceAll("[^a-z0-9_]+", "");
        }
        return os + "-" + arch;
    }

    /** The platform of this JVM. */
    public static String platform() {
        return platform(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
    }

    /** Unpacks and loads this platform's library from the jar; null, with the reason added, if not. */
    private static String loadFromJar(List<String> attempts) {
        String platform = platform();
        Map<String, String[]> carried;
        try {
            carried = carriedPlatforms();
        } catch (IOException e) {
            attempts.add("the jar's library: its index " + NATIVE_FOLDER + "platforms.txt is unreadable: "
                         + e.getMessage());
            return null;
        }
        String[] entry = carried.get(platform);
        if (entry == null) {
            attempts.add("the jar's library: this jar carries none for " + platform);
            return null;
        }
        String resource = NATIVE_FOLDER + platform + "/" + entry[2];
        try {
            byte[] bytes = readResource(resource);
            if (bytes == null) throw new IOException("the jar lacks " + resource);
            File file = UnpackedLibrary.file(entry[0], entry[1], entry[2], bytes);
            System.load(file.getPath());
            return file.getPath();
        } catch (IOException e) {
            attempts.add("the jar's " + resource + ": " + e.getMessage());
        } catch (UnsatisfiedLinkError e) {
            attempts.add("the jar's " + resource + ", unpacked: " + e.getMessage());
        }
        return null;
    }

    /**
     * The index: platform -> {version, SHA-256 in hex, file name}, from lines "platform version
     * sha256 file". Empty for a jar that carries no library.
     */
    static Map<String, String[]> carriedPlatforms() throws IOException {
        Map<String, String[]> carried = new LinkedHashMap<String, String[]>();
        byte[] index = readResource(NATIVE_FOLDER + "platforms.txt");
        if (index == null) return carried;
        for (String line : new String(index, StandardCharsets.UTF_8).split("\n")) {
            String[] words = line.trim().split(" +");
            if (words.length == 1 && words[0].isEmpty()) continue;
            // The words become a resource path, a folder name and a file name.
            if (words.length != 4 || !words[0].matches("[a-z0-9_]+-[a-z0-9_]+")
                || !words[1].matches("[0-9A-Za-z][0-9A-Za-z.+~-]*") || !words[2].matches("[0-9a-f]{64}")
                || !words[3].matches("[0-9A-Za-z_][0-9A-Za-z_.-]*")) {
                throw new IOException("malformed line \"" + line + "\"");
            }
            carried.put(words[0], new String[] {words[1], words[2], words[3]});
        }
        return carried;
    }

    private static byte[] readResource(String name) throws IOException {
        InputStream in = MorvantLoader.class.getResourceAsStream(name);
        if (in == null) return null;
        try {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[65536];
            for (int n; (n = in.read(buffer)) > 0;) out.write(buffer, 0, n);
            return out.toByteArray();
        } finally {
            in.close();
        }
    }

    private static String report(List<String> attempts) {
        StringBuilder s = new StringBuilder("libmorvant could not be loaded; tried:");
        for (int i = 0; i < attempts.size(); i++) {
            s.append("\n  ").append(i + 1).append(". ").append(attempts.get(i));
        }
        s.append("\nplatform detected: ").append(platform()).append(" (os.name=")
            .append(System.getProperty("os.name")).append(", os.arch=").append(System.getProperty("os.arch"))
            .append(")\nplatforms in the jar: ");
        try {
            Map<String, String[]> carried = carriedPlatforms();
            s.append(carried.isEmpty() ? "none (a jar without libraries)" : join(carried.keySet()));
        } catch (IOException e) {
            s.append("unknown (").append(e.getMessage()).append(")");
        }
        return s.toString();
    }

    private static String join(Iterable<String> words) {
        StringBuilder s = new StringBuilder();
        for (String w : words) s.append(s.length() == 0 ? "" : ", ").append(w);
        return s.toString();
    }
}
