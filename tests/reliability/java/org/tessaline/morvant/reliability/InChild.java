package org.tessaline.morvant.reliability;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Arrays;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.tests.EngineProbe;
import org.tessaline.morvant.tests.MorvantLibraries;

/**
 * Main class of the child JVMs of the reliability tests, for cases that could block a JVM or need a
 * heap of their own. The first argument names the case:
 * <ul>
 *   <li>{@code load PATH...}: loads each path in turn, printing "loading PATH" before and
 *       "PATH -> RESULT" after, so that a load that blocks shows which path it was;
 *   <li>{@code load-create PATH...}: as {@code load}, and what VLC_Create then answers:
 *       "PATH -> RESULT, VLC_Create -> ANSWER";
 *   <li>{@code entries PATH}: loads PATH and prints what four natives answer, "VLC_Play -> 8";
 *   <li>{@code swap FOLDER LIBRARY MILLIS}: for MILLIS ms, one thread flips the link
 *       FOLDER/link.so between LIBRARY and the FIFO FOLDER/fifo while this one loads the link
 *       under a new spelling each time (FOLDER/././/./link.so); prints "loads N, library L,
 *       other O": of N loads, L loaded the recording engine, O something else;
 *   <li>the three cases above end with "took N ms", the time they took;
 *   <li>{@code huge-utf8}: VLC_AddTarget with a target, then an option, whose modified UTF-8 form
 *       is one byte beyond the JNI's limit of 2^31-1, printing what each call gave and what the
 *       engine heard. Exits with {@link #NO_MEMORY} when the heap cannot hold the string.
 *   <li>{@code edge-utf8 BYTES target|option}: VLC_AddTarget with a target, or an option, whose
 *       modified UTF-8 form is BYTES long, of U+00E9 ending in one 'a' when BYTES is odd, printing
 *       what the call gave and what the engine heard of its strings (length and last two bytes).
 *       Exits with {@link #NO_MEMORY} when the heap cannot hold the string.
 * </ul>
 */
final class InChild {
    static final int NO_MEMORY = 3;

    private InChild() {}

    public static void main(String[] args) throws Exception {
        MorvantLibraries.load();
        String[] rest = Arrays.copyOfRange(args, 1, args.length);
        switch (args[0]) {
            case "load" -> load(rest);
            case "load-create" -> timed(() -> loadAndCreate(rest));
            case "entries" -> timed(() -> entries(rest[0]));
            case "swap" -> timed(() -> swap(Path.of(rest[0]), Path.of(rest[1]), Long.parseLong(rest[2])));
            case "huge-utf8" -> hugeModifiedUtf8();
            case "edge-utf8" -> edgeModifiedUtf8(Long.parseLong(rest[0]), rest[1].equals("option"));
            default -> throw new IllegalArgumentException(args[0]);
        }
    }

    static void load(String[] paths) {
        for (String path : paths) {
            System.out.println("loading " + path);
            System.out.println(path + " -> " + Morvant.VLC_LoadLibrary(path));
        }
    }

    interface Case {
        void run() throws Exception;
    }

    /** Runs a case and prints how long it took, "took N ms", the JVM's start left out. */
    static void timed(Case c) throws Exception {
        long start = System.nanoTime();
        c.run();
        System.out.println("took " + (System.nanoTime() - start) / 1_000_000 + " ms");
    }

    static void loadAndCreate(String[] paths) {
        for (String path : paths) {
            System.out.println("loading " + path);
            int loaded = Morvant.VLC_LoadLibrary(path);
            System.out.println(path + " -> " + loaded + ", VLC_Create -> " + Morvant.VLC_Create());
        }
    }

    static void entries(String path) {
        System.out.println(path + " -> " + Morvant.VLC_LoadLibrary(path));
        System.out.println("VLC_Play -> " + Morvant.VLC_Play(7));
        System.out.println("VLC_Stop -> " + Morvant.VLC_Stop(7));
        System.out.println("VLC_Pause -> " + Morvant.VLC_Pause(7));
        System.out.println("VLC_PlaylistClear -> " + Morvant.VLC_PlaylistClear(7));
    }

    /** The bits of n as "./" (1) and "/" (0): a spelling of the same folder for each n. */
    static String spelling(int n) {
        StringBuilder s = new StringBuilder();
        for (; n != 0; n >>>= 1) s.append((n & 1) != 0 ? "./" : "/");
        return s.toString();
    }

    static void swap(Path folder, Path library, long millis) throws Exception {
        Path link = folder.resolve("link.so");
        Path fifo = folder.resolve("fifo");
        Files.createSymbolicLink(link, library);
        long end = System.nanoTime() + millis * 1_000_000;
        Thread flipper = new Thread(() -> {
            Path next = folder.resolve("next.so");
            try {
                for (int i = 0; System.nanoTime() < end; i++) {
                    Files.deleteIfExists(next);
                    Files.createSymbolicLink(next, i % 2 == 0 ? fifo : library);
                    Files.move(next, link, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
                }
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
        });
        flipper.start();
        int loads = 0, real = 0, other = 0;
        for (int n = 1; System.nanoTime() < end; n++) {
            if (Morvant.VLC_LoadLibrary(folder + "/" + spelling(n) + "link.so") != 1) continue;
            loads++;
            if (Morvant.VLC_Create() == 100) real++; else other++;
        }
        flipper.join();
        System.out.println("loads " + loads + ", library " + real + ", other " + other);
    }

    static void hugeModifiedUtf8() {
        String engine = EngineProbe.RECORDING;
        if (Morvant.VLC_LoadLibrary(engine) != 1) throw new IllegalStateException("recording engine");
        String huge;
        try {
            // U+00E9 takes two bytes: 2^31 in all. The JVM stores it as 2^30 Latin-1 bytes.
            huge = "\u00E9".repeat(1 << 30);
        } catch (OutOfMemoryError e) {
            System.out.println("no heap for a string of 2^30 units");
            System.exit(NO_MEMORY);
            return;
        }
        EngineProbe.reset(engine);
        // The engine is told to read no option slots: only the bridge looks at the strings.
        EngineProbe.setSlots(engine, 0);
        report("target", () -> Morvant.VLC_AddTarget(1, huge, new String[0], 0, 0, 0));
        report("option", () -> Morvant.VLC_AddTarget(1, "t", new String[] {"o", huge}, 2, 0, 0));
        System.out.println("engine heard " + EngineProbe.log(engine).lines().count() + " calls");
        report("afterwards", () -> Morvant.VLC_AddTarget(1, "t", new String[] {"o"}, 1, 0, 0));
    }

    static void edgeModifiedUtf8(long bytes, boolean asOption) {
        String engine = EngineProbe.RECORDING;
        if (Morvant.VLC_LoadLibrary(engine) != 1) throw new IllegalStateException("recording engine");
        String edge;
        try {
            // Two bytes each, and the odd byte last.
            String pairs = "\u00E9".repeat((int) (bytes / 2));
            edge = bytes % 2 == 0 ? pairs : pairs + "a";
        } catch (OutOfMemoryError e) {
            System.out.println("no heap for a string of " + bytes + " bytes");
            System.exit(NO_MEMORY);
            return;
        }
        EngineProbe.reset(engine);
        EngineProbe.setLengths(engine, true);
        report("call", () -> asOption ? Morvant.VLC_AddTarget(1, "t", new String[] {"o", edge}, 2, 0, 0)
            : Morvant.VLC_AddTarget(1, edge, new String[0], 0, 0, 0));
        System.out.print("engine heard " + EngineProbe.log(engine));
    }

    interface Call {
        int call();
    }

    static void report(String name, Call call) {
        try {
            System.out.println(name + " returned " + call.call());
        } catch (Throwable t) {
            System.out.println(name + " threw " + t.getClass().getName());
        }
    }
}
