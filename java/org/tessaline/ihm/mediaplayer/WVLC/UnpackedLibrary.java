package org.tessaline.ihm.mediaplayer.WVLC;

import java.io.IOException;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;

/**
 * A library as a file in a {@link UserFolder}: the jar's, unpacked once into a folder named after
 * the version and the file's hash and reused while its hash still matches (Windows cannot delete a
 * DLL in use, so the file stays for later runs), or a copy under a name of its own for a class
 * loader after the first (the JVM refuses a second class loader a file that another one loaded).
 */
final class UnpackedLibrary {
    /** A leftover younger than this may be a file that another JVM is writing or loading now. */
    private static final long LEFTOVER_AGE_MILLIS = 60 * 1000;
    private static final LinkOption NOFOLLOW = LinkOption.NOFOLLOW_LINKS;

    private UnpackedLibrary() {}

    /**
     * The file {@code fileName} in folder holding {@code bytes} (whose SHA-256 is {@code sha256}),
     * ready to load: reused when it is already there, else unpacked. Either way its hash is checked
     * right before it is returned, in a folder that only this user can write.
     */
    static Path unpacked(UserFolder folder, String fileName, byte[] bytes, String sha256) throws IOException {
        // A JVM killed while unpacking leaves its temporary file.
        removeLeftovers(folder, folder.path, "." + fileName + "-", ".tmp");
        Path target = folder.path.resolve(fileName);
        if (holds(folder, target, sha256)) return target;
        Path temporary = Files.createTempFile(folder.path, "." + fileName + "-", ".tmp");
        try {
            write(folder, temporary, bytes);
            try {
                Files.move(temporary, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            } catch (AtomicMoveNotSupportedException e) {
                throw new IOException("cannot rename within " + folder.path + ": " + UserFolder.describe(e) + "; "
                                      + UserFolder.advice());
            } catch (IOException e) {
                // Windows refuses to replace a DLL in use: another JVM may have loaded the same
                // file a moment ago, which then holds the right bytes.
                if (!holds(folder, target, sha256)) {
                    throw new IOException("cannot replace " + target + " (" + UserFolder.describe(e) + "); "
                                          + UserFolder.advice());
                }
            }
        } finally {
            Files.deleteIfExists(temporary);
        }
        if (!holds(folder, target, sha256)) {
            throw new IOException(target + " changed while it was unpacked; not loaded");
        }
        return target;
    }

    /**
     * A new copy of {@code bytes} in folder under a name of its own, for one class loader: named
     * {@code <stem>-copy-<random><extension>} after {@code fileName}, its hash checked.
     */
    static Path copy(UserFolder folder, String fileName, byte[] bytes, String sha256) throws IOException {
        removeOldCopies(folder, fileName);
        String[] name = copyName(fileName);
        Path copy = Files.createTempFile(folder.path, name[0], name[1]);
        boolean made = false;
        try {
            write(folder, copy, bytes);
            if (!holds(folder, copy, sha256)) throw new IOException(copy + " changed while it was written; not loaded");
            made = true;
            return copy;
        } finally {
            if (!made) Files.deleteIfExists(copy);
        }
    }

    /**
     * Removes the copies of {@code fileName} in folder older than a minute: on Windows those no
     * longer in use (a DLL in use cannot be removed), elsewhere those of killed JVMs.
     */
    static void removeOldCopies(UserFolder folder, String fileName) {
        String[] name = copyName(fileName);
        removeLeftovers(folder, folder.path, name[0], name[1]);
    }

    /** The start and the end of a copy's name: libmorvant.so gives libmorvant-copy-, .so. */
    private static String[] copyName(String fileName) {
        int dot = fileName.lastIndexOf('.');
        return new String[] {(dot > 0 ? fileName.substring(0, dot) : fileName) + "-copy-",
                             dot > 0 ? fileName.substring(dot) : ""};
    }

    /** Writes bytes into file, telling a full disk from other failures. */
    private static void write(UserFolder folder, Path file, byte[] bytes) throws IOException {
        try {
            Files.write(file, bytes);
        } catch (IOException e) {
            if (full(folder.path, bytes.length, e)) {
                throw new IOException("no space is left in the folder " + folder.path + " for the library ("
                                      + bytes.length + " bytes, " + UserFolder.describe(e) + "); free some there, or"
                                      + " set the system property " + UserFolder.PROPERTY
                                      + " to a folder on another file system");
            }
            throw new IOException("cannot write " + file + " (" + UserFolder.describe(e) + "); " + UserFolder.advice());
        }
    }

    private static boolean full(Path folder, long size, IOException e) {
        String message = String.valueOf(e.getMessage());
        if (message.contains("No space left on device") || message.contains("Disk quota exceeded")) return true;
        try {
            return Files.getFileStore(folder).getUsableSpace() < size;
        } catch (IOException unknown) {
            return false;
        }
    }

    /** Whether path is a file of this user's, with one link, holding the bytes of this SHA-256. */
    private static boolean holds(UserFolder folder, Path file, String sha256) throws IOException {
        return folder.ownsFile(file) && sha256(Files.readAllBytes(file)).equals(sha256);
    }

    /**
     * Removes the entries of in (files, or folders of the loader's with their files) whose names
     * have this prefix and suffix, that belong to the user of folder and are older than a minute.
     * What cannot be removed (in use on Windows) stays.
     */
    static void removeLeftovers(UserFolder folder, Path in, String prefix, String suffix) {
        long before = System.currentTimeMillis() - LEFTOVER_AGE_MILLIS;
        try {
            DirectoryStream<Path> entries = Files.newDirectoryStream(in);
            try {
                for (Path entry : entries) {
                    String name = entry.getFileName().toString();
                    if (!name.startsWith(prefix) || !name.endsWith(suffix)) continue;
                    BasicFileAttributes a = Files.readAttributes(entry, BasicFileAttributes.class, NOFOLLOW);
                    if (a.lastModifiedTime().toMillis() >= before || !folder.owns(entry)) continue;
                    if (a.isDirectory()) {
                        removeFolder(entry);
                    } else {
                        deleteQuietly(entry);
                    }
                }
            } finally {
                entries.close();
            }
        } catch (IOException e) {
            // left for a later run
        }
    }

    /** Removes a folder of the loader's and the files in it; what cannot be removed stays. */
    static void removeFolder(Path folder) {
        try {
            DirectoryStream<Path> entries = Files.newDirectoryStream(folder);
            try {
                for (Path entry : entries) {
                    if (!Files.isDirectory(entry, NOFOLLOW)) deleteQuietly(entry);
                }
            } finally {
                entries.close();
            }
        } catch (IOException e) {
            // what is left stays
        }
        deleteQuietly(folder);
    }

    static void deleteQuietly(Path path) {
        try {
            Files.deleteIfExists(path);
        } catch (IOException e) {
            // in use (Windows), or no longer there
        }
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
}
