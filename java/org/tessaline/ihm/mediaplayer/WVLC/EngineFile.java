package org.tessaline.ihm.mediaplayer.WVLC;

import java.io.IOException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.HashSet;
import java.util.Set;
import java.util.TreeSet;

/**
 * What an engine library's file tells of it without the bridge, for {@link
 * MorvantLoader#engineProblem}: the file, its header, the JVM loader's message, the entry points
 * that its dynamic symbol table defines.
 */
final class EngineFile {
    /** A symbol table larger than this is no engine's (and is not read whole). */
    private static final long MOST_READ = 64L << 20;
    private static final int SHT_DYNSYM = 11, STT_FUNC = 2, STT_GNU_IFUNC = 10, STB_GLOBAL = 1, STB_WEAK = 2;

    private EngineFile() {}

    static String problem(String name) {
        Path path;
        try {
            path = Paths.get(name).toAbsolutePath();
        } catch (InvalidPathException e) {
            return "not a valid path (" + e.getReason() + ")";
        }
        // Told without opening it: a FIFO or a device would block the open.
        if (!Files.exists(path)) {
            return Files.exists(path, LinkOption.NOFOLLOW_LINKS) ? "no such file (a broken link)" : "no such file";
        }
        if (Files.isDirectory(path)) return "is a directory";
        if (!Files.isRegularFile(path)) return "not a regular file";
        if (!Files.isReadable(path)) return "cannot be read (permission denied)";
        byte[] head = new byte[4];
        try {
            FileChannel file = FileChannel.open(path, StandardOpenOption.READ);
            try {
                file.read(ByteBuffer.wrap(head), 0);
            } finally {
                file.close();
            }
        } catch (IOException e) {
            return "cannot be read: " + UserFolder.describe(e);
        }
        boolean elf = head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
        boolean pe = head[0] == 'M' && head[1] == 'Z';
        // The JVM's loader would answer such a file with a guess at a cause of its own.
        if (!elf && !pe) return "not a shared library (no " + (UserFolder.WINDOWS ? "MZ" : "ELF") + " header)";
        try {
            System.load(path.toString());
        } catch (UnsatisfiedLinkError e) {
            // Loaded already, by another class loader (a redeployed application): it loads.
            if (!MorvantLoader.inAnotherClassLoader(e)) return e.getMessage();
        }
        if (!elf) return null;  // a DLL's exports are left to the bridge
        Set<String> defined;
        try {
            defined = definedFunctions(path);
        } catch (IOException e) {
            return null;  // its symbols unreadable: nothing found wrong
        } catch (RuntimeException e) {
            return null;  // headers that point outside the file: the loader took it all the same
        }
        if (defined == null) return null;
        Set<String> entries = entryPoints();
        entries.retainAll(defined);
        if (!entries.isEmpty()) return null;
        return "it loads, but it is not an engine library: it defines none of the engine's entry points"
            + " (VLC_Create, VLC_Play and the others that Morvant's natives call)";
    }

    /** The names of the engine's entry points: those of Morvant's natives but VLC_LoadLibrary. */
    static Set<String> entryPoints() {
        Set<String> names = new TreeSet<String>();
        for (Method m : Morvant.class.getDeclaredMethods()) {
            if (Modifier.isNative(m.getModifiers()) && !m.getName().equals("VLC_LoadLibrary")) names.add(m.getName());
        }
        return names;
    }

    /**
     * The functions that an ELF object defines for others in its dynamic symbol table (global or
     * weak, code or indirect), or null when it has no section headers to find the table by.
     */
    static Set<String> definedFunctions(Path path) throws IOException {
        FileChannel file = FileChannel.open(path, StandardOpenOption.READ);
        try {
            ByteBuffer header = read(file, 0, 64, ByteOrder.LITTLE_ENDIAN);
            boolean wide = header.get(4) == 2;
            ByteOrder order = header.get(5) == 2 ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN;
            header.order(order);
            long sectionsAt = wide ? header.getLong(0x28) : header.getInt(0x20) & 0xffffffffL;
            int sectionSize = header.getShort(wide ? 0x3a : 0x2e) & 0xffff;
            int sectionCount = header.getShort(wide ? 0x3c : 0x30) & 0xffff;
            if (sectionsAt == 0 || sectionCount == 0 || sectionSize < (wide ? 64 : 40)) return null;
            ByteBuffer sections = read(file, sectionsAt, (long) sectionCount * sectionSize, order);
            Set<String> defined = new HashSet<String>();
            for (int i = 0; i < sectionCount; i++) {
                int at = i * sectionSize;
                if (sections.getInt(at + 4) != SHT_DYNSYM) continue;
                int link = sections.getInt(at + (wide ? 40 : 24));
                if (link < 0 || link >= sectionCount) return null;
                ByteBuffer symbols = read(file, offset(sections, at, wide), size(sections, at, wide), order);
                int strings = link * sectionSize;
                ByteBuffer names = read(file, offset(sections, strings, wide), size(sections, strings, wide), order);
                int symbolSize = wide ? 24 : 16;
                for (int s = symbolSize; s + symbolSize <= symbols.limit(); s += symbolSize) {
                    int info = symbols.get(s + (wide ? 4 : 12)) & 0xff;
                    int section = symbols.getShort(s + (wide ? 6 : 14)) & 0xffff;
                    int type = info & 15, binding = info >> 4;
                    if (section == 0 || (type != STT_FUNC && type != STT_GNU_IFUNC)) continue;
                    if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
                    defined.add(string(names, symbols.getInt(s)));
                }
            }
            return defined;
        } finally {
            file.close();
        }
    }

    private static long offset(ByteBuffer sections, int at, boolean wide) {
        return wide ? sections.getLong(at + 24) : sections.getInt(at + 16) & 0xffffffffL;
    }

    private static long size(ByteBuffer sections, int at, boolean wide) {
        return wide ? sections.getLong(at + 32) : sections.getInt(at + 20) & 0xffffffffL;
    }

    private static ByteBuffer read(FileChannel file, long at, long length, ByteOrder order) throws IOException {
        // Bounded by the file before anything is allocated: a header may claim any length.
        if (at < 0 || length < 0 || length > MOST_READ || length > file.size() - at) {
            throw new IOException("a table out of bounds");
        }
        ByteBuffer b = ByteBuffer.allocate((int) length).order(order);
        while (b.hasRemaining() && file.read(b, at + b.position()) > 0) {
            // until the whole range or the end of the file
        }
        b.flip();
        return b;
    }

    private static String string(ByteBuffer names, int at) {
        if (at < 0 || at >= names.limit()) return "";
        int end = at;
        while (end < names.limit() && names.get(end) != 0) end++;
        byte[] bytes = new byte[end - at];
        for (int i = 0; i < bytes.length; i++) bytes[i] = names.get(at + i);
        return new String(bytes, StandardCharsets.UTF_8);
    }
}
