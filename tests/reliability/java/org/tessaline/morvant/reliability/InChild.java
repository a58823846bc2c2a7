package org.tessaline.morvant.reliability;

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
 *   <li>{@code huge-utf8}: VLC_AddTarget with a target, then an option, whose modified UTF-8 form
 *       is one byte beyond the JNI's limit of 2^31-1, printing what each call gave and what the
 *       engine heard. Exits with {@link #NO_MEMORY} when the heap cannot hold the string.
 * </ul>
 */
final class InChild {
    static final int NO_MEMORY = 3;

    private InChild() {}

    public static void main(String[] args) {
        MorvantLibraries.load();
        String[] rest = Arrays.copyOfRange(args, 1, args.length);
        switch (args[0]) {
            case "load" -> load(rest);
            case "huge-utf8" -> hugeModifiedUtf8();
            default -> throw new IllegalArgumentException(args[0]);
        }
    }

    static void load(String[] paths) {
        for (String path : paths) {
            System.out.println("loading " + path);
            System.out.println(path + " -> " + Morvant.VLC_LoadLibrary(path));
        }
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
