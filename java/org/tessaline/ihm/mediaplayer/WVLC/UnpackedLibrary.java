package org.tessaline.ihm.mediaplayer.WVLC;

import java.io.File;
import java.io.IOException;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.Set;

/**
 * The jar's library as a file: unpacked once into a folder of the user's own, named after the
 * version and the file's hash, and reused while its hash still matches. Windows cannot delete a
 * DLL in use, so the file stays for later runs instead of being unpacked per run.
 */
final class UnpackedLibrary {
    private static final LinkOption NOFOLLOW = LinkOption.NOFOLLOW_LINKS;
    private static final Set<PosixFilePermission> OWNER_ONLY = PosixFilePermissions.fromString("rwx------");

    private UnpackedLibrary() {}

    /**
     * The unpacked file of {@code bytes} (whose SHA-256 must be {@code sha256}), ready to load: its
     * hash checked right before it is returned.
     */
    static File file(String version, String sha256, String fileName, byte[] bytes) throws IOException {
        if (!sha256(bytes).equals(sha256)) {
            throw new IOException("its SHA-256 is not the one of the jar's index (a damaged jar)");
        }
        String property = System.getProperty("morvant.unpack.dir") != null ? "morvant.unpack.dir" : "java.io.tmpdir";
        String baseName = System.getProperty(property);
        if (baseName == null || baseName.isEmpty()) {
            throw new IOException("the system property " + property + " is not set; set morvant.unpack.dir to a"
                                  + " folder of your own");
        }
        Path base = Paths.get(baseName).toAbsolutePath();
        Path folder = base.resolve("morvant-" + version + "-" + sha256.substring(0, 32));
        ownFolder(folder, property);
        Path target = folder.resolve(fileName);
        if (!matches(target, sha256)) {
            unpack(folder, target, bytes, sha256);
        }
        if (!matches(target, sha256)) {
            throw new IOException(target + " changed while it was unpacked; not loaded");
        }
        return target.toFile();
    }

    /** Creates the folder 0700, or checks that an existing one is a folder of this user's alone. */
    private static void ownFolder(Path folder, String property) throws IOException {
        boolean posix = Files.getFileAttributeView(folder.getParent(), PosixFileAttributeView.class) != null;
        try {
            if (posix) {
                Files.createDirectory(folder, PosixFilePermissions.asFileAttribute(OWNER_ONLY));
                // The umask may have taken bits away, never added any; set exactly these.
                Files.setPosixFilePermissions(folder, OWNER_ONLY);
            } else {
                Files.createDirectory(folder);
            }
            return;
        } catch (FileAlreadyExistsException e) {
            // made by an earlier run, or by another JVM just now: checked below
        } catch (IOException e) {
            throw new IOException("cannot create the folder " + folder + " (" + describe(e)
                                  + "); set the system property morvant.unpack.dir to a folder of your own"
                                  + " where it can be created (now " + property + " decides)");
        }
        if (!Files.isDirectory(folder, NOFOLLOW)) {
            throw new IOException(folder + " exists and is not a folder; not used");
        }
        UserPrincipal owner = Files.getOwner(folder, NOFOLLOW);
        UserPrincipal me = currentUser(folder);
        if (!owner.equals(me)) {
            throw new IOException("the folder " + folder + " belongs to " + owner.getName() + ", not to "
                                  + me.getName() + "; not used");
        }
        if (posix) {
            Set<PosixFilePermission> permissions = Files.getPosixFilePermissions(folder, NOFOLLOW);
            if (!permissions.equals(OWNER_ONLY)) {
                throw new IOException("the folder " + folder + " has the permissions "
                                      + PosixFilePermissions.toString(permissions) + ", not rwx------; not used");
            }
        }
    }

    /** The owner of a file that this process makes in the folder: this user, as the file system names it. */
    private static UserPrincipal currentUser(Path folder) throws IOException {
        Path probe = Files.createTempFile(folder, ".owner-", ".tmp");
        try {
            return Files.getOwner(probe, NOFOLLOW);
        } finally {
            Files.deleteIfExists(probe);
        }
    }

    /** Writes a temporary file beside the target and renames it over the target. */
    private static void unpack(Path folder, Path target, byte[] bytes, String sha256) throws IOException {
        Path temporary = Files.createTempFile(folder, "." + target.getFileName() + "-", ".tmp");
        try {
            Files.write(temporary, bytes);
            try {
                Files.move(temporary, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            } catch (AtomicMoveNotSupportedException e) {
                throw new IOException("cannot rename within " + folder + ": " + describe(e));
            } catch (IOException e) {
                // Windows refuses to replace a DLL in use: another JVM may have loaded the same
                // file a moment ago, which then holds the right bytes.
                if (!matches(target, sha256)) {
                    throw new IOException("cannot replace " + target + " (" + describe(e) + "); not loaded");
                }
            }
        } finally {
            Files.deleteIfExists(temporary);
        }
    }

    /** Whether the path is a regular file (not a link) with this SHA-256. */
    private static boolean matches(Path file, String sha256) throws IOException {
        BasicFileAttributes attributes;
        try {
            attributes = Files.readAttributes(file, BasicFileAttributes.class, NOFOLLOW);
        } catch (IOException e) {
            return false;
        }
        return attributes.isRegularFile() && sha256(Files.readAllBytes(file)).equals(sha256);
    }

    static String sha256(byte[] bytes) {
        try {
            StringBuilder hex = new StringBuilder();
            for (byte b : MessageDigest.getInstance("SHA-256").digest(bytes)) {
                hex.append(Character.forDigit((b >> 4) & 15, 16)).append(Character.forDigit(b & 15, 16));
            }
            return hex.toString();
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("every Java runtime has SHA-256", e);
        }
    }

    private static String describe(IOException e) {
        String reason = e.getMessage();
        if (e instanceof java.nio.file.FileSystemException) {
            String r = ((java.nio.file.FileSystemException) e).getReason();
            if (r != null) reason = ((java.nio.file.FileSystemException) e).getFile() + ": " + r;
        }
        return e.getClass().getSimpleName() + ": " + reason;
    }
}
