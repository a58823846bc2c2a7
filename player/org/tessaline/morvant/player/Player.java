package org.tessaline.morvant.player;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * A command-line media player on libmorvant and its engine library.
 *
 * <pre>
 *   morvant-play [--real-output] [--volume N] [--library PATH] [--engine PATH] [MEDIA...]
 * </pre>
 *
 * <p>It drives the engine through {@link Morvant}'s natives only: it loads the engine library,
 * creates and initialises an engine object, adds every MEDIA to the playlist, plays it and
 * shows a progress bar with the playlist index and the volume, then cleans up. Without MEDIA
 * it plays a three-second tone that it writes to a temporary file. A MEDIA is a file or a URL
 * (http://...) that the engine can open. By default the engine plays headless (dummy audio
 * and video outputs); {@code --real-output} uses the machine's sound card and display.
 * {@code --help} lists the options and the exit status.
 *
 * <p>The paths of the two native libraries come from the system properties
 * {@code morvant.library} (libmorvant.so) and {@code morvant.engine} (libmorvant-engine.so),
 * or from {@code --library PATH} and {@code --engine PATH}.
 *
 * <p>Exit status: {@link #HELP} lists it, from the EXIT_ constants.
 */
public final class Player {
    static final int EXIT_OK = 0;
    static final int EXIT_USAGE = 1;
    static final int EXIT_MEDIA = 2;
    static final int EXIT_SETUP = 3;
    static final int EXIT_STALLED = 4;

    /** How long playback may make no progress (nor start) before the player gives up. */
    static final long STALL_MS = 10_000;
    static final long POLL_MS = 100;
    static final int BAR_WIDTH = 30;

    private final PrintStream out;
    private final PrintStream err;
    private final boolean terminal;

    private Player(PrintStream out, PrintStream err, boolean terminal) {
        this.out = out;
        this.err = err;
        this.terminal = terminal;
    }

    public static void main(String[] args) {
        int status = new Player(System.out, System.err, System.console() != null).run(args);
        System.out.flush();
        System.exit(status);
    }

    private static final String USAGE =
        "usage: morvant-play [--real-output] [--volume N] [--library PATH] [--engine PATH] [MEDIA...]";

    private static final String HELP = USAGE + "\n"
        + "\n"
        + "Plays each MEDIA in turn (a file, or a URL such as http://host/music.ogg) and shows its\n"
        + "progress. Without MEDIA it plays a three-second 440 Hz tone.\n"
        + "\n"
        + "Options:\n"
        + "  --real-output   play on the sound card and the display (default: headless)\n"
        + "  --volume N      volume from 0 (silent) to 100 (full)\n"
        + "  --library PATH  libmorvant.so (default: the system property morvant.library)\n"
        + "  --engine PATH   libmorvant-engine.so (default: the system property morvant.engine)\n"
        + "  -h, --help      show this help and exit\n"
        + "  --version       show the version and exit\n"
        + "  --              the arguments after it are all MEDIA\n"
        + "\n"
        + "Exit status:\n"
        + "  " + EXIT_OK + "  everything played to its end\n"
        + "  " + EXIT_USAGE + "  usage error\n"
        + "  " + EXIT_MEDIA + "  a MEDIA could not be opened or played (the others are still played)\n"
        + "  " + EXIT_SETUP + "  the libraries or the engine could not be set up\n"
        + "  " + EXIT_STALLED + "  playback made no progress for " + STALL_MS / 1000 + " s";

    private int run(String[] args) {
        boolean realOutput = false;
        int volume = -1;
        String library = System.getProperty("morvant.library");
        String engine = System.getProperty("morvant.engine");
        List<String> media = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            try {
                switch (a) {
                    case "--real-output": realOutput = true; break;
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
        if (Morvant.VLC_LoadLibrary(Path.of(engine).toAbsolutePath().toString()) != 1) {
            err.println("morvant-play: cannot load the engine library " + engine);
            return EXIT_SETUP;
        }
        int object = Morvant.VLC_Create();
        if (object < 0) {
            err.println("morvant-play: cannot create an engine object: " + Engine.describe(object));
            return EXIT_SETUP;
        }
        // Ctrl-C: stop the engine's playback before the virtual machine goes away.
        Thread stopper = new Thread(() -> Morvant.VLC_Stop(object), "morvant-play-stop");
        Runtime.getRuntime().addShutdownHook(stopper);
        try {
            return play(object, media, sampleName, realOutput, volume);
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

    private int play(int object, List<String> media, String sampleName, boolean realOutput, int volume) {
        List<String> options = new ArrayList<>();
        options.add("morvant-play");  // a program name in slot 0, as in a main() argv
        if (realOutput) {
            options.add("--quiet");
        } else {
            options.addAll(List.of(Engine.HEADLESS_OPTIONS));
        }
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

        boolean failed = false;
        List<String> names = new ArrayList<>();
        for (String m : media) {
            r = Morvant.VLC_AddTarget(object, m, new String[0], 0, Engine.MODE_APPEND, Engine.POSITION_END);
            if (r < 0) {
                err.println("morvant-play: cannot open " + m + ": " + Engine.describe(r));
                failed = true;
            } else {
                Path name = Path.of(m).getFileName();
                names.add(sampleName != null ? sampleName : name == null ? m : name.toString());
            }
        }
        if (names.isEmpty()) {
            err.println("morvant-play: nothing to play");
            return EXIT_MEDIA;
        }

        r = Morvant.VLC_Play(object);
        if (r < 0) {
            err.println("morvant-play: cannot start playing: " + Engine.describe(r));
            return EXIT_MEDIA;
        }
        int status = watch(object, names);
        if (status == EXIT_OK && failed) status = EXIT_MEDIA;
        return status;
    }

    /** Shows progress until the playlist has played out; every wait is bounded by STALL_MS. */
    private int watch(int object, List<String> names) {
        int count = Morvant.VLC_PlaylistNumberOfItems(object);
        int shownIndex = -1;
        int played = 0;
        int failedItems = 0;
        String lastLine = "";
        int lastTime = -1;
        long lastProgress = System.nanoTime();
        int lastLength = 0;
        for (;;) {
            int playing = Morvant.VLC_IsPlaying(object);
            int state = Morvant.VLC_VariableGet(object, "state");
            int index = Morvant.VLC_PlaylistIndex(object);
            int timeMs = Morvant.VLC_VariableGet(object, "time-ms");
            int lengthMs = Morvant.VLC_VariableGet(object, "length-ms");
            int volume = Morvant.VLC_VolumeGet(object);
            if (playing < 0 || state < 0) {
                endLine(lastLine);
                err.println("morvant-play: the engine stopped answering: " + Engine.describe(Math.min(playing, state)));
                return EXIT_SETUP;
            }

            if (index >= 0 && index != shownIndex) {
                if (shownIndex >= 0) {
                    finishItem(lastLength, volume, shownIndex, count, lastLine);
                    played++;
                }
                shownIndex = index;
                lastLine = "";
                out.println("Playing " + (index + 1) + "/" + count + "  " + names.get(Math.min(index, names.size() - 1)) +
                            "  (" + (lengthMs > 0 ? clock(lengthMs) : "?:??") + ")");
            }
            if (lengthMs > 0) lastLength = lengthMs;

            if (state == Engine.STATE_ERROR) {
                endLine(lastLine);
                err.println("morvant-play: cannot play " + names.get(Math.max(0, index)));
                failedItems++;
                if (index + 1 >= count || Morvant.VLC_PlaylistNext(object) < 0) break;
                shownIndex = -1;
                lastProgress = System.nanoTime();
                continue;
            }
            if (playing == 0) {
                if (shownIndex >= 0 && state == Engine.STATE_ENDED) {
                    finishItem(lastLength, volume, shownIndex, count, lastLine);
                    played++;
                } else {
                    endLine(lastLine);
                }
                break;
            }

            if (timeMs >= 0 && state == Engine.STATE_PLAYING) {
                String line = bar(timeMs, lengthMs, volume, index, count);
                if (terminal) {
                    out.print("\r" + line);
                    out.flush();
                } else if (timeMs / 1000 != lastTime / 1000 || lastLine.isEmpty()) {
                    out.println(line);
                }
                lastLine = line;
            }
            if (timeMs != lastTime || state != Engine.STATE_PLAYING) {
                if (timeMs != lastTime) lastProgress = System.nanoTime();
                lastTime = timeMs;
            }
            if (state != Engine.STATE_PAUSED && (System.nanoTime() - lastProgress) / 1_000_000 > STALL_MS) {
                endLine(lastLine);
                err.println("morvant-play: playback made no progress for " + STALL_MS / 1000 + " s; giving up");
                Morvant.VLC_Stop(object);
                return EXIT_STALLED;
            }
            try {
                Thread.sleep(POLL_MS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                Morvant.VLC_Stop(object);
                return EXIT_STALLED;
            }
        }
        out.println("Done: " + played + " of " + count + " item" + (count == 1 ? "" : "s") + " played.");
        return failedItems > 0 ? EXIT_MEDIA : EXIT_OK;
    }

    /** The item played to its end: show its bar full. */
    private void finishItem(int lengthMs, int volume, int index, int count, String lastLine) {
        String line = bar(lengthMs, lengthMs, volume, index, count);
        if (terminal) {
            out.println("\r" + line);
        } else if (!line.equals(lastLine)) {
            out.println(line);
        }
    }

    private void endLine(String lastLine) {
        if (terminal && !lastLine.isEmpty()) out.println();
    }

    static String bar(int timeMs, int lengthMs, int volume, int index, int count) {
        int filled = lengthMs > 0 ? (int) Math.min(BAR_WIDTH, (long) timeMs * BAR_WIDTH / lengthMs) : 0;
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < BAR_WIDTH; i++) b.append(i < filled ? '#' : '-');
        b.append("] ").append(clock(timeMs)).append(" / ").append(lengthMs > 0 ? clock(lengthMs) : "?:??");
        b.append("  item ").append(index + 1).append('/').append(count);
        b.append("  volume ").append(volume);
        return b.toString();
    }

    static String clock(int ms) {
        int s = Math.max(ms, 0) / 1000;
        return s / 60 + ":" + String.format("%02d", s % 60);
    }
}
