package org.tessaline.morvant.player;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;

/**
 * A command-line media player on libmorvant and its engine library.
 *
 * <pre>
 *   morvant-play [--real-output] [--window] [--volume N] [--verbose] [--library PATH] [--engine PATH] [MEDIA...]
 * </pre>
 *
 * <p>It drives the engine through {@link Morvant}'s natives only: it loads the engine library,
 * creates and initialises an engine object, plays each MEDIA in turn as the whole playlist
 * ({@link ItemWatch}) with a progress bar, the item's number and the volume, sums up what played
 * and what did not (and why), then cleans up. Without MEDIA
 * it plays a three-second tone that it writes to a temporary file. A MEDIA is a file or a URL
 * (http://...) that the engine can open. By default the engine plays headless (dummy audio
 * and video outputs); {@code --real-output} uses the machine's sound card and display.
 * {@code --help} lists the options and the exit status.
 *
 * <p>The paths of the two native libraries come from the system properties
 * {@code morvant.library} (libmorvant.so) and {@code morvant.engine} (libmorvant-engine.so),
 * or from {@code --library PATH} and {@code --engine PATH}.
 *
 * <p>Exit status: {@link #HELP} lists the EXIT_ constants.
 */
public final class Player {
    static final int EXIT_OK = 0;
    static final int EXIT_USAGE = 1;
    static final int EXIT_MEDIA = 2;
    static final int EXIT_SETUP = 3;
    static final int EXIT_STALLED = 4;
    /** The JVM's own status when Ctrl-C (SIGINT) ends it: 128 + 2, as a shell reports it. */
    static final int EXIT_INTERRUPTED = 130;

    final PrintStream out;
    final PrintStream err;
    private final boolean terminal;
    private boolean window;
    private String windowLibrary = System.getProperty("morvant.player.window");

    Player(PrintStream out, PrintStream err, boolean terminal) {
        this.out = out;
        this.err = err;
        this.terminal = terminal;
    }

    public static void main(String[] args) {
        int status = new Player(System.out, System.err, System.console() != null).run(args);
        System.out.flush();
        System.exit(status);
    }

    /**
     * The text of {@code --help}: player/help.txt, in the jar beside this class, which
     * scripts/play --help shows without a build. Its exit statuses are the EXIT_ constants, its stall time
     * {@link ItemWatch#STALL_MS} (the player's tests check both).
     */
    private static final String HELP = helpText();
    private static final String USAGE = HELP.substring(0, HELP.indexOf('\n'));

    private static String helpText() {
        try (InputStream in = Player.class.getResourceAsStream("help.txt")) {
            return new String(in.readAllBytes(), StandardCharsets.UTF_8).stripTrailing();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    int run(String[] args) {
        boolean realOutput = false;
        int verbose = 0;
        int volume = -1;
        String library = System.getProperty("morvant.library");
        String engine = System.getProperty("morvant.engine");
        List<String> media = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            try {
                switch (a) {
                    case "--real-output": realOutput = true; break;
                    case "--window": window = true; break;
                    case "--verbose": verbose++; break;
                    case "--volume": volume = Integer.parseInt(args[++i]); break;
                    case "--library": library = args[++i]; break;
                    case "--engine": engine = args[++i]; break;
                    case "-h": case "--help": out.println(HELP); return EXIT_OK;
                    case "--version": out.println("morvant-play " + Version.VERSION); return EXIT_OK;
                    case "--": while (++i < args.length) media.add(args[i]); break;
                    default:
                        if (a.startsWith("-") && a.length() > 1) {
                            err.println("morvant-play: unknown option " + a);
                            err.println(USAGE);
                            return EXIT_USAGE;
                        }
                        media.add(a);
                }
            } catch (ArrayIndexOutOfBoundsException | NumberFormatException e) {
                err.println("morvant-play: option " + a + " needs a " +
                            (a.equals("--volume") ? "number" : "path"));
                return EXIT_USAGE;
            }
        }
        if (volume != -1 && (volume < 0 || volume > 100)) {
            err.println("morvant-play: the volume goes from 0 to 100");
            return EXIT_USAGE;
        }
        if (library == null || engine == null) {
            err.println("morvant-play: the paths of libmorvant.so and libmorvant-engine.so are not set " +
                        "(system properties morvant.library and morvant.engine, or --library and --engine)");
            return EXIT_SETUP;
        }

        if (window) {
            String problem = PlayerWindow.problem(windowLibrary);
            if (problem != null) {
                err.println("morvant-play: --window: " + problem);
                return EXIT_SETUP;
            }
        }

        String sampleName = null;
        if (media.isEmpty()) {
            try {
                Path sample = Files.createTempFile("morvant-sample-", ".wav");
                sample.toFile().deleteOnExit();
                ToneWav.write(sample, 3, 440.0, ToneWav.DEFAULT_RATE);
                media.add(sample.toString());
                sampleName = "sample tone (440 Hz)";
                out.println("No media given: playing a 3-second 440 Hz tone.");
            } catch (IOException e) {
                err.println("morvant-play: cannot write the sample tone: " + e.getMessage());
                return EXIT_SETUP;
            }
        }

        try {
            System.load(Path.of(library).toAbsolutePath().toString());
        } catch (UnsatisfiedLinkError e) {
            err.println("morvant-play: cannot load " + library + ": " + e.getMessage());
            return EXIT_SETUP;
        }
        // libmorvant answers 0 with no reason, and an engine's natives -1 when it is no engine:
        // the loader tells why.
        String engineProblem = null;
        if (Morvant.VLC_LoadLibrary(new File(engine).getAbsolutePath()) != 1) {
            engineProblem = MorvantLoader.engineProblem(engine);
            if (engineProblem == null) engineProblem = "it loads, but not with every symbol resolved at once (a missing dependency?)";
        }
        int object = engineProblem == null ? Morvant.VLC_Create() : 0;
        if (object == Engine.UNREACHABLE) engineProblem = MorvantLoader.engineProblem(engine);
        if (engineProblem != null) {
            err.println("morvant-play: cannot load the engine library " + engine + ": " + engineProblem);
            return EXIT_SETUP;
        }
        if (object < 0) {
            err.println("morvant-play: cannot create an engine object: " + Engine.describe(object));
            return EXIT_SETUP;
        }
        // Ctrl-C: stop the engine's playback before the virtual machine goes away, and tell the
        // watch that the stop is no failure of the item's.
        Thread main = Thread.currentThread();
        Thread stopper = new Thread(() -> {
            main.interrupt();
            Morvant.VLC_Stop(object);
        }, "morvant-play-stop");
        Runtime.getRuntime().addShutdownHook(stopper);
        try {
            return play(object, media, sampleName, realOutput, verbose, volume);
        } finally {
            Morvant.VLC_CleanUp(object);
            Morvant.VLC_Destroy(object);
            try {
                Runtime.getRuntime().removeShutdownHook(stopper);
            } catch (IllegalStateException shuttingDown) {
                // the hook is running or has run
            }
        }
    }

    private int play(int object, List<String> media, String sampleName, boolean realOutput, int verbose,
                     int volume) {
        List<String> options = new ArrayList<>();
        options.add("morvant-play");  // a program name in slot 0, as in a main() argv
        if (!realOutput) options.addAll(List.of(Engine.HEADLESS_OPTIONS));
        // The window shows the video: sound alone follows --real-output.
        if (window) options.removeAll(List.of(Engine.NO_VIDEO_OPTIONS));
        options.remove(Engine.QUIET);
        // Quiet unless asked: the engine's messages and the audio library's own lines (no sound
        // device, ...) would bury the player's.
        options.add(verbose > 0 ? "--verbose=" + Math.min(verbose, 2) : Engine.QUIET);
        String[] argv = options.toArray(new String[0]);
        int r = Morvant.VLC_Init(object, argv.length, argv);
        if (r < 0) {
            err.println("morvant-play: the engine did not start: " + Engine.describe(r));
            return EXIT_SETUP;
        }
        if (volume >= 0 && (r = Morvant.VLC_VolumeSet(object, volume)) < 0) {
            err.println("morvant-play: cannot set the volume: " + Engine.describe(r));
            return EXIT_SETUP;
        }

        if (window) return PlayerWindow.play(this, object, media, sampleName);
        int count = media.size();
        int played = 0;
        List<String> failures = new ArrayList<>();
        for (int k = 0; k < count; k++) {
            String m = media.get(k);
            String problem = start(object, k, count, m, sampleName != null ? sampleName : Media.shownName(m), null);
            if (problem != null) {
                failures.add(failed(k, count, m, problem));
                continue;
            }
            ItemWatch.Outcome outcome = watch(object, k, count, ItemWatch.POLL_MS, null);
            switch (outcome.kind()) {
                case PLAYED:
                    played++;
                    break;
                case FAILED:
                    err.println("morvant-play: cannot play " + m + ": " + outcome.reason());
                    failures.add(failed(k, count, m, outcome.reason()));
                    break;
                case OUTPUT_FAILED:
                case ENGINE_FAILED:
                    err.println("morvant-play: " + outcome.reason());
                    return EXIT_SETUP;
                case INTERRUPTED:
                    return EXIT_INTERRUPTED;
                default:  // STALLED
                    err.println("morvant-play: " + outcome.reason() + "; giving up");
                    return EXIT_STALLED;
            }
        }
        return summary(played, count, failures);
    }

    /**
     * Starts item {@code k} of {@code count} as the whole engine playlist and prints its "Playing"
     * line; returns why it cannot be opened (printed too), or null. {@code beforePlay}, when
     * given, runs between adding the item (its length and picture size known) and playing it.
     */
    String start(int object, int k, int count, String m, String name, Runnable beforePlay) {
        String problem = Media.localProblem(m);
        // Each MEDIA is the whole playlist in turn, played at once.
        int mode = Engine.MODE_REPLACE | (beforePlay == null ? Engine.MODE_GO : 0);
        int r = problem != null ? 0 : Morvant.VLC_AddTarget(object, m, new String[0], 0, mode, Engine.POSITION_END);
        if (problem == null && r >= 0 && beforePlay != null) {
            beforePlay.run();
            // A request meanwhile (the window closing) ends the item before it plays: its
            // watch sees the interrupt at once.
            if (!Thread.currentThread().isInterrupted()) r = Morvant.VLC_Play(object);
        }
        if (problem == null && r < 0) problem = Engine.describe(r);
        if (problem != null) {
            err.println("morvant-play: cannot open " + m + ": " + problem);
            return problem;
        }
        int lengthMs = Morvant.VLC_VariableGet(object, "length-ms");
        out.println("Playing " + (k + 1) + "/" + count + "  " + name
                    + "  (" + (lengthMs > 0 ? ItemWatch.clock(lengthMs, lengthMs) : "?:??") + ")");
        return null;
    }

    ItemWatch.Outcome watch(int object, int k, int count, long pollMs, ItemWatch.Listener listener) {
        return new ItemWatch(out, terminal, object, k, count, pollMs, listener).watch();
    }

    /** Prints the verdict on {@code count} items; returns the exit status it gives. */
    int summary(int played, int count, List<String> failures) {
        out.println("Done: " + played + " of " + count + " item" + (count == 1 ? "" : "s") + " played.");
        for (String failure : failures) out.println(failure);
        return played == count ? EXIT_OK : EXIT_MEDIA;
    }

    /** The summary's line for an item that did not play. */
    static String failed(int index, int count, String media, String reason) {
        return "Failed " + (index + 1) + "/" + count + "  " + media + ": " + reason;
    }
}
