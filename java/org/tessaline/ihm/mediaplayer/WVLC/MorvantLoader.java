package org.tessaline.ihm.mediaplayer.WVLC;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import org.tessaline.sabrelin.Sabrelin;

/**
 * Loads libmorvant for {@link Morvant} and {@code Sabrelin}. Both classes call {@link #load()} when
 * they are first used (in their static initializers), so an application need not; an explicit
 * call works as well, and tells where the library came from. It loads into this class's class
 * loader, the one that binds the natives, and loads nothing when the natives bind already (a
 * library that this class loader loaded itself: the no-op {@code Sabrelin_init} answers). Else it
 * tries, in this order:
 *
 * <ol>
 *   <li>the file that the system property {@code morvant.library} names, when it is set (then
 *       nothing else is tried);
 *   <li>the library of this platform that the jar carries ({@code morvant-all-platforms.jar}),
 *       before any on {@code java.library.path}, which might be older: unpacked once into a
 *       folder named after the version and the file's hash, in the folder that the system
 *       property {@code morvant.unpack.dir} names, else in the user's cache folder ({@code
 *       $XDG_CACHE_HOME/morvant} or {@code ~/.cache/morvant}; on Windows {@code
 *       %LOCALAPPDATA%\morvant}), else, where that cannot be used, in a new folder of this run
 *       under {@code java.io.tmpdir}. Each folder is checked before a file is created in it: this
 *       user's, and no one else's to write. Later runs reuse the file after checking its hash again;
 *   <li>{@code System.loadLibrary("morvant")}, for a library on {@code java.library.path} (the
 *       Debian package's, with {@code morvant.jar}, which carries none).
 * </ol>
 *
 * <p>A class loader after the first that loads the library (an application server's redeploy)
 * gets a copy of the file under a name of its own, in the same kind of folder: the JVM gives a
 * file to one class loader only.
 *
 * <p>When none loads, one {@link UnsatisfiedLinkError} lists each attempt with its reason, the
 * platform detected and the platforms that the jar carries, and, where this JVM does not search
 * Debian's JNI folder, the option that makes it.
 */
public final class MorvantLoader {
    /** The folder in the jar that holds one sub-folder per platform and their index. */
    static final String NATIVE_FOLDER = "/morvant-native/";
    /** What to do about a library file whose path the platform encoding cannot hold. */
    private static final String FILE_PATH_ADVICE = "set the system property morvant.library to the file by a path it holds";
    /** What {@link #load()} answers when the natives bound before it loaded anything. */
    public static final String LOADED_BEFORE = "loaded before";

    private static volatile String loadedFrom;

    private MorvantLoader() {}

    /**
     * Loads the library unless its natives bind already, and returns where it came from: the
     * file's path, {@code "java.library.path"} (for a class loader after the first, the same as
     * for the first: what its copy was made from), or {@link #LOADED_BEFORE} when a library that
     * this class loader loaded itself binds them.
     *
     * @throws UnsatisfiedLinkError when no attempt loads it
     */
    public static String load() {
        // Whether the natives bind already. The probe's first use runs Sabrelin's initializer,
        // which calls this method again: that inner call, finding nothing bound, loads, and its
        // error fails Sabrelin's initializer and comes out here as it stands. Nothing here holds
        // the lock below while a class initializes: no thread waits on another in a circle.
        Sabrelin probe = null;
        try {
            probe = new Sabrelin();
        } catch (NoClassDefFoundError earlier) {
            // Sabrelin's initializer failed before: that class stays unusable, Morvant may not be
        }
        if (probe != null) {
            try {
                probe.Sabrelin_init();
                String from = loadedFrom;
                if (from != null) return from;
                synchronized (MorvantLoader.class) {
                    return loadedFrom != null ? loadedFrom : LOADED_BEFORE;
                }
            } catch (UnsatisfiedLinkError notBound) {
                // loaded below
            }
        }
        return loadOnce();
    }

    private static synchronized String loadOnce() {
        if (loadedFrom != null) return loadedFrom;
        List<String> attempts = new ArrayList<String>();
        String explicit = System.getProperty("morvant.library");
        if (explicit != null) {
            String what = "the file of the property morvant.library";
            try {
                String path = UserFolder.path(explicit, "morvant.library=" + explicit, FILE_PATH_ADVICE).toAbsolutePath().toString();
                what += ", " + path;
                if (loadFile(path, attempts, what)) return loadedFrom = path;
            } catch (IOException e) {
                attempts.add(what + ": " + e.getMessage());
            }
            throw new UnsatisfiedLinkError(report(attempts));
        }
        String fromJar = loadFromJar(attempts);
        if (fromJar != null) return loadedFrom = fromJar;
        try {
            System.loadLibrary("morvant");
            return loadedFrom = "java.library.path";
        } catch (UnsatisfiedLinkError e) {
            String what = "System.loadLibrary(\"morvant\") on java.library.path=" + System.getProperty("java.library.path");
            if (!inAnotherClassLoader(e)) {
                attempts.add(what + ": " + e.getMessage());
            } else {
                String found = onLibraryPath();
                if (found == null) {
                    attempts.add(what + ": " + e.getMessage() + "; its file is not found on the path again");
                } else if (loadCopy(found, attempts, what + ", " + found + ", in another class loader")) {
                    return loadedFrom = "java.library.path";
                }
            }
        }
        throw new UnsatisfiedLinkError(report(attempts));
    }

    /**
     * Why the engine library at {@code path} is not one that {@link Morvant#VLC_LoadLibrary} loads
     * and {@link Morvant}'s natives drive, or null when nothing is found wrong. It looks at the
     * file (missing, a folder, not a regular file, unreadable) and its header (no shared library
     * at all), then has the JVM load it ({@code System.load}, into this class's class loader, its
     * initializers run) for the JVM loader's own message (a missing dependency, another
     * processor's library), then reads its dynamic symbols: a library that loads but defines none
     * of the engine's entry points (libvlc itself, say, for which {@code VLC_LoadLibrary} gives 1
     * and every native -1) is no engine. A library that refers to a symbol that none of its
     * dependencies defines passes: the JVM resolves symbols when they are first used, {@code
     * VLC_LoadLibrary} at once, and refuses it.
     */
    public static String engineProblem(String path) {
        return EngineFile.problem(path);
    }

    /**
     * The platform name, as the jar's folders are named, of a JVM with these {@code os.name} and
     * {@code os.arch} values: "linux-x86_64", "linux-x86", "linux-aarch64", "windows-x86",
     * "windows-x86_64"; other systems and processors in the same form.
     */
    public static String platform(String osName, String osArch) {
        return systemName(osName) + "-" + processorName(osArch);
    }

    /** The system part of a platform name, from os.name. */
    private static String systemName(String osName) {
        String os = osName.toLowerCase(Locale.ROOT);
        if (os.startsWith("windows")) return "windows";
        if (os.startsWith("mac") || os.startsWith("darwin")) return "macos";
        if (os.equals("sunos")) return "solaris";
        return os.replaceAll("[^a-z0-9]+", "");
    }

    /**
     * The processor part of a platform name, from os.arch (where one os.arch value stands for
     * several ABIs, they are told apart here).
     */
    private static String processorName(String osArch) {
        String arch = osArch.toLowerCase(Locale.ROOT);
        if (arch.equals("amd64") || arch.equals("x86_64") || arch.equals("x64")) return "x86_64";
        if (arch.equals("x86") || arch.matches("i[3-6]86")) return "x86";
        if (arch.equals("arm64")) return "aarch64";
        return arch.replaceAll("[^a-z0-9_]+", "");
    }

    /**
     * The platform name of a JVM with these {@code os.name} and {@code os.arch} values whose
     * program file starts with {@code programHeader} (its first 52 bytes; null if unknown). 32-bit
     * ARM Linux reports os.arch "arm" whatever its float ABI, and sun.arch.abi is empty: there the
     * ELF header's flags tell "linux-armhf" (hard-float) from "linux-armel" (soft-float); a header
     * that says neither leaves "linux-arm". Elsewhere the header is not read.
     */
    public static String platform(String osName, String osArch, byte[] programHeader) {
        String platform = platform(osName, osArch);
        if (!platform.equals("linux-arm")) return platform;
        String floatAbi = armFloatAbi(programHeader);
        return floatAbi != null ? "linux-" + floatAbi : platform;
    }

    /**
     * "armhf" or "armel" for the header of a 32-bit little-endian ARM ELF file whose flags name
     * the hard-float or the soft-float EABI (EF_ARM_ABI_FLOAT_HARD 0x400, EF_ARM_ABI_FLOAT_SOFT
     * 0x200); null for anything else.
     */
    private static String armFloatAbi(byte[] h) {
        if (h == null || h.length < 40 || h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F'
            || h[4] != 1 || h[5] != 1) {
            return null;
        }
        int machine = (h[18] & 0xFF) | (h[19] & 0xFF) << 8;
        if (machine != 40) return null;  // EM_ARM
        int flags = (h[36] & 0xFF) | (h[37] & 0xFF) << 8 | (h[38] & 0xFF) << 16 | (h[39] & 0xFF) << 24;
        if ((flags & 0x400) != 0) return "armhf";
        if ((flags & 0x200) != 0) return "armel";
        return null;
    }

    /** The platform of this JVM. */
    public static String platform() {
        String osName = System.getProperty("os.name", "");
        String osArch = System.getProperty("os.arch", "");
        String platform = platform(osName, osArch);
        return platform.equals("linux-arm") ? platform(osName, osArch, programHeader()) : platform;
    }

    /**
     * The first 52 bytes of this process's program file (the java launcher, or the program that
     * embeds the JVM: one process holds code of one ABI); null if they cannot be read.
     */
    private static byte[] programHeader() {
        try (InputStream in = Files.newInputStream(Paths.get("/proc/self/exe"))) {
            byte[] header = new byte[52];
            int n = 0;
            for (int r; n < header.length && (r = in.read(header, n, header.length - n)) > 0; n += r) {}
            return n == header.length ? header : null;
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    /**
     * Unpacks and loads this platform's library from the jar; null, with the reasons added, if not
     * (none for a jar without libraries, which tries nothing).
     */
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
        if (carried.isEmpty()) return null;
        String[] entry = carried.get(platform);
        if (entry == null) {
            attempts.add("the jar's library: this jar carries none for " + platform);
            return null;
        }
        String resource = NATIVE_FOLDER + platform + "/" + entry[2];
        byte[] bytes;
        try {
            bytes = readResource(resource);
            if (bytes == null) throw new IOException("the jar lacks " + resource);
        } catch (IOException e) {
            attempts.add("the jar's " + resource + ": " + e.getMessage());
            return null;
        }
        if (!UnpackedLibrary.sha256(bytes).equals(entry[1])) {
            attempts.add("the jar's " + resource + ": its SHA-256 is not the one of the jar's index (a damaged jar)");
            return null;
        }
        return inUserFolder("the jar's " + resource, bytes, entry[1], entry[2], entry[0], attempts);
    }

    /** Loads a file, or a copy of it where another class loader has it; false, with the reasons added, if not. */
    private static boolean loadFile(String path, List<String> attempts, String what) {
        try {
            System.load(path);
            return true;
        } catch (UnsatisfiedLinkError e) {
            if (inAnotherClassLoader(e)) return loadCopy(path, attempts, what + ", in another class loader");
            attempts.add(what + ": " + e.getMessage());
            return false;
        }
    }

    /** Loads a copy of the file for this class loader; false, with the reasons added, if not. */
    private static boolean loadCopy(String path, List<String> attempts, String what) {
        byte[] bytes;
        String name;
        try {
            Path file = UserFolder.path(path, path, FILE_PATH_ADVICE);
            name = file.getFileName().toString();
            bytes = Files.readAllBytes(file);
        } catch (IOException e) {
            attempts.add(what + ": no copy for this class loader, since the file cannot be read ("
                         + UserFolder.describe(e) + ")");
            return false;
        }
        return inUserFolder(what + ": a copy for this class loader", bytes, UnpackedLibrary.sha256(bytes), name,
                            null, attempts)
            != null;
    }

    /**
     * Writes the library into a folder of the user's and loads it there: the configured folder,
     * else (unless morvant.unpack.dir names it) a new folder of this run under java.io.tmpdir,
     * removed once loaded where the system allows. With a version, the file is unpacked into the
     * version's folder for later runs, and only a class loader after the first gets a copy;
     * without, it is a copy. Returns the path loaded (for a copy of the version's file, that file's
     * path), or null with the reason for each folder added.
     */
    private static String inUserFolder(String what, byte[] bytes, String sha256, String fileName, String version,
                                       List<String> attempts) {
        int folders = UserFolder.explicit() ? 1 : 2;
        for (int i = 0; i < folders; i++) {
            boolean temporary = i == 1;
            String where = temporary ? "a new folder under java.io.tmpdir=" + System.getProperty("java.io.tmpdir")
                                     : UserFolder.configuredName();
            UserFolder folder = null;
            Path tried = null;
            try {
                folder = temporary ? UserFolder.temporary() : UserFolder.configured();
                tried = folder.path;
                Path file = null;
                if (version != null) {
                    UnpackedLibrary.removeOldCopies(folder, fileName);
                    UserFolder own = folder.thisRunOnly ? folder
                                                        : folder.child("morvant-" + version + "-" + sha256.substring(0, 32));
                    file = tried = UnpackedLibrary.unpacked(own, fileName, bytes, sha256);
                    try {
                        System.load(file.toString());
                        return file.toString();
                    } catch (UnsatisfiedLinkError e) {
                        if (!inAnotherClassLoader(e)) throw e;
                    }
                }
                Path copy = tried = UnpackedLibrary.copy(folder, fileName, bytes, sha256);
                try {
                    System.load(copy.toString());
                } finally {
                    // Windows cannot remove a DLL in use: a later run removes it.
                    UnpackedLibrary.deleteQuietly(copy);
                }
                return (file != null ? file : copy).toString();
            } catch (IOException e) {
                attempts.add(what + " in " + where + ": " + e.getMessage());
            } catch (InvalidPathException e) {
                attempts.add(what + " in " + where + ": " + UserFolder.unencodable("of the folder", e, UserFolder.folderPathAdvice()).getMessage());
            } catch (RuntimeException e) {
                // A file system or security manager that refuses what the checks read: the same
                // error, with every attempt kept.
                attempts.add(what + " in " + where + ": " + e + "; " + UserFolder.advice());
            } catch (UnsatisfiedLinkError e) {
                String noexec = UserFolder.notExecutable(tried.getParent());
                attempts.add(what + " in " + where + ": "
                             + (noexec != null ? noexec + " (" + e.getMessage() + ")"
                                               : e.getMessage() + "; " + UserFolder.advice()));
            } finally {
                if (folder != null) folder.remove();
            }
        }
        return null;
    }

    /** Whether the JVM refused the file because another class loader loaded it. */
    static boolean inAnotherClassLoader(UnsatisfiedLinkError e) {
        String message = e.getMessage();
        return message != null && message.contains("already loaded in another classloader");
    }

    /** The file that System.loadLibrary("morvant") takes: the first on the JVM's two paths, or null. */
    private static String onLibraryPath() {
        String name = System.mapLibraryName("morvant");
        for (String property : new String[] {"sun.boot.library.path", "java.library.path"}) {
            String paths = System.getProperty(property, "");
            if (paths.isEmpty()) continue;
            // An empty entry is the working folder, as the JVM reads the path.
            for (String folder : paths.split(File.pathSeparator, -1)) {
                File file = new File(folder.isEmpty() ? "." : folder, name);
                if (file.exists()) return file.getAbsolutePath();
            }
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
        String jni = debianJniFolder(platform());
        if (jni != null && !onPath(jni, System.getProperty("java.library.path", ""))) {
            s.append("\nhint: Debian's package libmorvant-jni puts the library in ").append(jni)
                .append(new File(jni, System.mapLibraryName("morvant")).exists() ? " (it is there)" : "")
                .append(", which this JVM does not search; start it with -Djava.library.path=").append(jni);
        }
        return s.toString();
    }

    /**
     * Where Debian's packages put JNI libraries for a Linux platform, /usr/lib/TRIPLET/jni (the
     * default java.library.path of Debian's JDKs, not of others), or null for another platform.
     */
    static String debianJniFolder(String platform) {
        for (String[] p : DEBIAN_TRIPLETS) {
            if (p[0].equals(platform)) return "/usr/lib/" + p[1] + "/jni";
        }
        return null;
    }

    /** The Linux platforms and Debian's multiarch triplets for them. */
    private static final String[][] DEBIAN_TRIPLETS = {
        {"linux-x86_64", "x86_64-linux-gnu"},       {"linux-x86", "i386-linux-gnu"},
        {"linux-aarch64", "aarch64-linux-gnu"},     {"linux-s390x", "s390x-linux-gnu"},
        {"linux-ppc64le", "powerpc64le-linux-gnu"}, {"linux-mips64el", "mips64el-linux-gnuabi64"},
        {"linux-mipsel", "mipsel-linux-gnu"},       {"linux-armhf", "arm-linux-gnueabihf"},
        {"linux-armel", "arm-linux-gnueabi"}};

    private static boolean onPath(String folder, String path) {
        for (String entry : path.split(File.pathSeparator)) {
            if (new File(entry).getAbsoluteFile().equals(new File(folder))) return true;
        }
        return false;
    }

    private static String join(Iterable<String> words) {
        StringBuilder s = new StringBuilder();
        for (String w : words) s.append(s.length() == 0 ? "" : ", ").append(w);
        return s.toString();
    }
}
