package org.tessaline.ihm.mediaplayer.WVLC;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * A folder where the loader may create files: one that no other user could have made or can
 * write. Checked, on its real path, before the first file is created in it: a real folder, owned by
 * this process's user and writable by no one else; each folder above it owned by the user or by
 * root and writable by no one else unless sticky (as OpenSSH's StrictModes checks a user's files;
 * {@code /tmp} passes). Once checked, no other user can change it or what is in it.
 *
 * <p>On Windows the owner is compared with the owner of a folder that this process makes (what an
 * administrator makes may belong to the Administrators group), and the folders' access lists and
 * parents are left to Windows: {@code %LOCALAPPDATA%} is the user's own.
 */
final class UserFolder {
    static final String PROPERTY = "morvant.unpack.dir";
    static final boolean WINDOWS = File.separatorChar == '\\';
    /** Folders are created with these permissions where the file system has them. */
    private static final Set<PosixFilePermission> OWNER_ONLY = PosixFilePermissions.fromString("rwx------");
    private static final LinkOption NOFOLLOW = LinkOption.NOFOLLOW_LINKS;
    /** The "unix" view, which holds the uid and the whole mode; not Java SE API, so possibly absent. */
    private static final boolean UNIX_VIEW = FileSystems.getDefault().supportedFileAttributeViews().contains("unix");
    private static final boolean POSIX = FileSystems.getDefault().supportedFileAttributeViews().contains("posix");
    private static final int TYPE = 0170000, DIRECTORY = 0040000, REGULAR = 0100000, LINK = 0120000;
    private static final int GROUP_OR_OTHERS_WRITE = 0022, STICKY = 01000;

    /**
     * The folder whose owner is this process's user: the process's own folder in /proc, followed
     * (its link belongs to root). A hook for tests, which point it elsewhere.
     */
    static String processFolder = "/proc/self";

    /** The real path, checked. */
    final Path path;
    /** A folder of this run only (under java.io.tmpdir), removed once loaded where the system allows. */
    final boolean thisRunOnly;
    /** Its owner, this process's user, as the checks compare owners. */
    private final Object user;

    private UserFolder(Path path, boolean thisRunOnly, Object user) {
        this.path = path;
        this.thisRunOnly = thisRunOnly;
        this.user = user;
    }

    /** Whether morvant.unpack.dir names the folder (then it alone is used). */
    static boolean explicit() {
        return System.getProperty(PROPERTY) != null;
    }

    /** What the folder of {@link #configured()} is, for messages: the property, or the user's cache. */
    static String configuredName() {
        if (explicit()) return "the folder of the property " + PROPERTY;
        return WINDOWS ? "the user's folder %LOCALAPPDATA%\\morvant" : "the user's cache folder";
    }

    /**
     * The folder that morvant.unpack.dir names, else the user's cache folder for the loader:
     * {@code $XDG_CACHE_HOME/morvant} (when absolute), else {@code ~/.cache/morvant}, on Windows
     * {@code %LOCALAPPDATA%\morvant}. Created 0700 where missing (the folders above it too), then
     * checked.
     *
     * @throws IOException why it cannot be used, naming the folder and morvant.unpack.dir
     */
    static UserFolder configured() throws IOException {
        String named = System.getProperty(PROPERTY);
        Path folder;
        if (named != null) {
            if (named.isEmpty()) throw new IOException("the property " + PROPERTY + " is empty; set it to a folder");
            folder = path(named, PROPERTY + "=" + named).toAbsolutePath();
        } else {
            folder = cacheFolder();
        }
        Object user = processUser();
        return new UserFolder(created(folder, user), false, user);
    }

    private static Path cacheFolder() throws IOException {
        if (WINDOWS) {
            String local = System.getenv("LOCALAPPDATA");
            Path base = local == null ? null : path(local, "%LOCALAPPDATA%=" + local);
            if (base == null || !base.isAbsolute()) {
                throw new IOException("%LOCALAPPDATA% is not set to a folder; " + advice());
            }
            return base.resolve("morvant");
        }
        String xdg = System.getenv("XDG_CACHE_HOME");
        // A relative value is to be ignored, as the XDG rules say.
        if (xdg != null && !xdg.isEmpty()) {
            Path base = path(xdg, "$XDG_CACHE_HOME=" + xdg);
            if (base.isAbsolute()) return base.resolve("morvant");
        }
        String home = System.getProperty("user.home");
        Path base = home == null ? null : path(home, "user.home=" + home);
        if (base == null || !base.isAbsolute()) {
            throw new IOException("this user has no home folder (user.home=" + home + "); " + advice());
        }
        return base.resolve(".cache").resolve("morvant");
    }

    /**
     * A new folder of random name under java.io.tmpdir, made 0700 by this process and so its by
     * construction: where this process's user cannot be learnt, its owner is taken for it.
     */
    static UserFolder temporary() throws IOException {
        String tmpdir = System.getProperty("java.io.tmpdir");
        if (tmpdir == null || tmpdir.isEmpty()) throw new IOException("java.io.tmpdir is not set; " + advice());
        Path base = realPath(path(tmpdir, "java.io.tmpdir=" + tmpdir).toAbsolutePath());
        Path folder;
        try {
            folder = POSIX ? Files.createTempDirectory(base, "morvant-run-", ownerOnly())
                           : Files.createTempDirectory(base, "morvant-run-");
        } catch (IOException e) {
            throw new IOException("cannot create a folder in " + base + " (" + describe(e) + "); " + advice());
        }
        Object user;
        try {
            user = processUser();
        } catch (IOException unknown) {
            user = owner(folder);
        }
        UserFolder made = new UserFolder(folder, true, user);
        try {
            made.check(folder);
            made.checkParents(folder);
        } catch (IOException e) {
            made.remove();
            throw e;
        }
        // The folders of earlier runs that a killed JVM left, or whose DLL was in use (Windows).
        UnpackedLibrary.removeLeftovers(made, base, "morvant-run-", "");
        return made;
    }

    /** The sub-folder {@code name}, created 0700 where missing, then checked. */
    UserFolder child(String name) throws IOException {
        Path folder = path.resolve(name);
        createOne(folder);
        check(folder);
        return new UserFolder(folder, thisRunOnly, user);
    }

    /**
     * Whether the file is a regular file of this user's with one link that no one else can write: a
     * file nothing can swap once its folder is checked. False when it is missing.
     */
    boolean ownsFile(Path file) throws IOException {
        Status s;
        try {
            s = status(file);
        } catch (NoSuchFileException e) {
            return false;
        }
        // No mode where the file system has no unix view (Windows): as check() does, its access
        // lists are left to the folder's owner.
        return s.type == REGULAR && s.owner.equals(user) && s.links == 1
               && (s.mode < 0 || (s.mode & GROUP_OR_OTHERS_WRITE) == 0);
    }

    /** Whether path is this user's (a leftover may be removed). */
    boolean owns(Path entry) throws IOException {
        return status(entry).owner.equals(user);
    }

    /** Removes a folder of this run and the files in it (nothing else is ever put there). */
    void remove() {
        if (!thisRunOnly) return;
        UnpackedLibrary.removeFolder(path);
    }

    /** The advice that every message ends with. */
    static String advice() {
        return "set the system property " + PROPERTY + " to a folder of your own";
    }

    /**
     * Why the file in this folder did not load, when the folder is the cause: a file system mounted
     * noexec, where no library can be loaded. Null otherwise.
     */
    static String notExecutable(Path folder) {
        String mount = noexecMount(folder);
        if (mount == null) return null;
        return "the folder " + folder + " is on a file system mounted noexec (at " + mount
            + "), where no library can be loaded; set the system property " + PROPERTY
            + " to a folder on another file system";
    }

    /** Creates the missing folders down to folder (0700) and checks the result: its real path. */
    private static Path created(Path folder, Object user) throws IOException {
        // The real path of the part that exists, then the rest created one by one.
        Path existing = folder;
        List<Path> missing = new ArrayList<Path>();
        while (existing != null && !Files.exists(existing, NOFOLLOW)) {
            missing.add(0, existing.getFileName());
            existing = existing.getParent();
        }
        if (existing == null) throw new IOException("no part of " + folder + " exists; " + advice());
        Path real = realPath(existing);
        for (Path name : missing) {
            real = real.resolve(name.toString());
            createOne(real);
        }
        // What was created may have been made by another process first, as a link.
        if (!missing.isEmpty()) real = realPath(real);
        UserFolder made = new UserFolder(real, false, user);
        try {
            made.check(real);
            made.checkParents(real);
        } catch (IOException e) {
            if (real.equals(folder)) throw e;
            throw new IOException(folder + " leads to " + real + ": " + e.getMessage());
        }
        return real;
    }

    private static void createOne(Path folder) throws IOException {
        try {
            if (POSIX) {
                Files.createDirectory(folder, ownerOnly());
                // The umask may have taken bits away, never added any; set exactly these.
                Files.setPosixFilePermissions(folder, OWNER_ONLY);
            } else {
                Files.createDirectory(folder);
            }
        } catch (FileAlreadyExistsException e) {
            // made by an earlier run, by another JVM just now, or by someone else: checked next
        } catch (IOException e) {
            throw new IOException("cannot create the folder " + folder + " (" + describe(e) + "); " + advice());
        }
    }

    /** The folder itself: a real folder of this user's that no one else can write. */
    private void check(Path folder) throws IOException {
        Status s = status(folder);
        if (s.type == LINK) throw new IOException(folder + " is a symbolic link, not a folder; not used; " + advice());
        if (s.type != DIRECTORY) throw new IOException(folder + " is not a folder; not used; " + advice());
        if (!s.owner.equals(user)) {
            throw new IOException("the folder " + folder + " belongs to " + ownerName(folder, s) + ", not to this"
                                  + " process's user (" + userName() + "); not used; " + advice());
        }
        if (s.mode >= 0 && (s.mode & GROUP_OR_OTHERS_WRITE) != 0) {
            throw new IOException("others can write to the folder " + folder + " (" + permissions(s.mode)
                                  + "); not used; " + advice());
        }
    }

    /** The folders above: the user's or root's, writable by no one else unless sticky. */
    private void checkParents(Path folder) throws IOException {
        if (!UNIX_VIEW) return;  // Windows: left to its access lists
        for (Path parent = folder.getParent(); parent != null; parent = parent.getParent()) {
            Status s = status(parent);
            if (!s.owner.equals(user) && !s.owner.equals(Integer.valueOf(0))) {
                throw new IOException("the folder " + parent + " above " + folder + " belongs to "
                                      + ownerName(parent, s) + ", neither this process's user (" + userName()
                                      + ") nor root; not used; " + advice());
            }
            if ((s.mode & GROUP_OR_OTHERS_WRITE) != 0 && (s.mode & STICKY) == 0) {
                throw new IOException("others can write to the folder " + parent + " above " + folder + " ("
                                      + permissions(s.mode) + ", not sticky); not used; " + advice());
            }
        }
    }

    /**
     * This process's user: on POSIX systems the uid of the process's own folder in /proc (never
     * of a file made in a folder being checked); on Windows the owner of a folder made just now.
     *
     * @throws IOException when it cannot be learnt (no /proc, no "unix" view)
     */
    private static Object processUser() throws IOException {
        if (WINDOWS) {
            Path probe = Files.createTempDirectory("morvant-owner-");
            try {
                return Files.getOwner(probe, NOFOLLOW);
            } finally {
                Files.deleteIfExists(probe);
            }
        }
        if (!UNIX_VIEW) throw new IOException("this process's user cannot be learnt: the JVM has no \"unix\" file attributes");
        try {
            // Following the link: the link itself belongs to root.
            return Files.getAttribute(Paths.get(processFolder), "unix:uid");
        } catch (IOException e) {
            throw new IOException("this process's user cannot be learnt from " + processFolder + " (" + describe(e) + ")");
        } catch (UnsupportedOperationException e) {
            throw new IOException("this process's user cannot be learnt from " + processFolder + " (" + e + ")");
        } catch (IllegalArgumentException e) {
            throw new IOException("this process's user cannot be learnt from " + processFolder + " (" + e + ")");
        }
    }

    /** What the checks read of a path, in one call, without following a link. */
    private static final class Status {
        final int type;
        final Object owner;
        final int mode;  // -1 where the file system has no modes
        final int links;

        Status(int type, Object owner, int mode, int links) {
            this.type = type;
            this.owner = owner;
            this.mode = mode;
            this.links = links;
        }
    }

    private static Status status(Path p) throws IOException {
        if (UNIX_VIEW) {
            Map<String, Object> a = Files.readAttributes(p, "unix:mode,uid,nlink", NOFOLLOW);
            int mode = (Integer) a.get("mode");
            return new Status(mode & TYPE, a.get("uid"), mode & 07777, (Integer) a.get("nlink"));
        }
        BasicFileAttributes b = Files.readAttributes(p, BasicFileAttributes.class, NOFOLLOW);
        int type = b.isSymbolicLink() ? LINK : b.isDirectory() ? DIRECTORY : b.isRegularFile() ? REGULAR : 0;
        return new Status(type, Files.getOwner(p, NOFOLLOW), -1, 1);
    }

    private static Object owner(Path p) throws IOException {
        return status(p).owner;
    }

    private String userName() {
        return user instanceof Integer ? "uid " + user : user.toString();
    }

    private static String ownerName(Path p, Status s) {
        if (!(s.owner instanceof Integer)) return s.owner.toString();
        try {
            return "user " + Files.getOwner(p, NOFOLLOW).getName() + " (uid " + s.owner + ")";
        } catch (IOException e) {
            return "uid " + s.owner;
        }
    }

    private static String permissions(int mode) {
        StringBuilder s = new StringBuilder();
        for (int bit = 8; bit >= 0; bit--) s.append((mode & (1 << bit)) != 0 ? "rwx".charAt((8 - bit) % 3) : '-');
        return s.toString();
    }

    private static FileAttribute<Set<PosixFilePermission>> ownerOnly() {
        return PosixFilePermissions.asFileAttribute(OWNER_ONLY);
    }

    private static Path realPath(Path p) throws IOException {
        try {
            return p.toRealPath();
        } catch (IOException e) {
            throw new IOException("cannot resolve " + p + " (" + describe(e) + "); " + advice());
        }
    }

    /** A folder's path from a string, or why the platform encoding cannot hold it. */
    static Path path(String name, String what) throws IOException {
        return path(name, what, folderPathAdvice());
    }

    /** A path from a string, or why the platform encoding cannot hold it, with advice. */
    static Path path(String name, String what, String advice) throws IOException {
        try {
            return Paths.get(name);
        } catch (InvalidPathException e) {
            throw unencodable(what, e, advice);
        }
    }

    static String folderPathAdvice() {
        return advice() + " whose path it holds";
    }

    static IOException unencodable(String what, InvalidPathException e, String advice) {
        return new IOException("the path " + what + " cannot be held in the platform encoding (sun.jnu.encoding="
                               + System.getProperty("sun.jnu.encoding") + "): " + e.getReason() + "; " + advice);
    }

    /** The mount point of the file system that holds path, when it is mounted noexec (Linux); else null. */
    private static String noexecMount(Path path) {
        byte[] table;
        try {
            table = Files.readAllBytes(Paths.get("/proc/self/mountinfo"));
        } catch (IOException e) {
            return null;
        } catch (RuntimeException e) {
            return null;
        }
        String real = path.toString();
        String best = null;
        boolean noexec = false;
        for (String line : new String(table, StandardCharsets.UTF_8).split("\n")) {
            // id parent major:minor root mount-point options ...; the later mount of a point hides the earlier
            String[] fields = line.split(" ");
            if (fields.length < 6) continue;
            String mount = unescape(fields[4]);
            boolean under = real.equals(mount) || mount.equals("/")
                            || (real.startsWith(mount) && real.charAt(mount.length()) == '/');
            if (!under || (best != null && mount.length() < best.length())) continue;
            best = mount;
            noexec = ("," + fields[5] + ",").contains(",noexec,");
        }
        return noexec ? best : null;
    }

    /** Undoes the octal escapes (\040) of a mountinfo field. */
    private static String unescape(String field) {
        StringBuilder s = new StringBuilder();
        for (int i = 0; i < field.length(); i++) {
            char c = field.charAt(i);
            if (c == '\\' && i + 3 < field.length() && field.substring(i + 1, i + 4).matches("[0-7]{3}")) {
                s.append((char) Integer.parseInt(field.substring(i + 1, i + 4), 8));
                i += 3;
            } else {
                s.append(c);
            }
        }
        return s.toString();
    }

    /** An I/O error as "file: reason", with its class. */
    static String describe(IOException e) {
        String reason = e.getMessage();
        if (e instanceof FileSystemException) {
            FileSystemException f = (FileSystemException) e;
            if (f.getReason() != null) reason = f.getFile() + ": " + f.getReason();
        }
        return e.getClass().getSimpleName() + ": " + reason;
    }
}
