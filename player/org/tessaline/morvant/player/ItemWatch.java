package org.tessaline.morvant.player;

import java.io.PrintStream;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * Watches the one item that the engine object plays (the player plays its MEDIA one at a time,
 * each the whole playlist: an item however short is then seen, and its end is the engine's own
 * "ended" or "error" state, not what a poll happened to catch) and shows its progress bar. The
 * time shown never goes back, and an item played to its end ends on its length: the engine's,
 * or for a stream whose length is never known, the time it played.
 */
final class ItemWatch {
    /** How long playback may make no progress (nor start) before the player gives up. */
    static final long STALL_MS = 10_000;
    static final long POLL_MS = 20;
    /**
     * The window's poll, which its controls follow ({@link Listener}): each wake-up is a part of
     * the JVM's share of playing (at 20 ms, as much processor time as libvlc playing a 320x240
     * video). Requests from the window interrupt the wait.
     */
    static final long WINDOW_POLL_MS = 500;
    static final int BAR_WIDTH = 30;

    /** Told of every poll, on the watching thread: the engine's state, time and length. */
    interface Listener {
        void polled(int state, int timeMs, int lengthMs);
    }

    /** How the item ended; {@code reason} says why it failed. */
    record Outcome(Kind kind, String reason) {
        enum Kind { PLAYED, FAILED, OUTPUT_FAILED, ENGINE_FAILED, STALLED, INTERRUPTED }
    }

    private final PrintStream out;
    private final boolean terminal;
    private final int object;
    private final int index;
    private final int count;
    private final long pollMs;
    private final Listener listener;

    private String lastLine = "";
    private int shownMs;       // the time shown, never lower than before
    private int lastShownMs;   // the time of the last line printed
    private int lengthMs;      // the last length the engine gave, 0 while unknown
    private long playedNanos;  // time in the playing state, for a length never given

    ItemWatch(PrintStream out, boolean terminal, int object, int index, int count) {
        this(out, terminal, object, index, count, POLL_MS, null);
    }

    ItemWatch(PrintStream out, boolean terminal, int object, int index, int count, long pollMs, Listener listener) {
        this.pollMs = pollMs;
        this.listener = listener;
        this.out = out;
        this.terminal = terminal;
        this.object = object;
        this.index = index;
        this.count = count;
    }

    /** Watches until the item has ended; every wait is bounded by STALL_MS. */
    Outcome watch() {
        long lastProgress = System.nanoTime();
        long lastPoll = lastProgress;
        int lastTime = -1;
        for (;;) {
            int playing = Morvant.VLC_IsPlaying(object);
            int state = Morvant.VLC_VariableGet(object, "state");
            int timeMs = Morvant.VLC_VariableGet(object, "time-ms");
            int length = Morvant.VLC_VariableGet(object, "length-ms");
            int volume = Morvant.VLC_VolumeGet(object);
            int outputError = Morvant.VLC_VariableGet(object, "output-error");
            long now = System.nanoTime();
            if (playing < 0 || state < 0) {
                return end(Outcome.Kind.ENGINE_FAILED, "the engine stopped answering: "
                           + Engine.describe(Math.min(playing, state)));
            }
            if (outputError > 0) {
                Morvant.VLC_Stop(object);
                return end(Outcome.Kind.OUTPUT_FAILED, (outputError & Engine.OUTPUT_AUDIO) != 0
                           ? "the sound output did not start: no sound device could be opened"
                           : "the video output did not start: no display could be opened, or its window cannot be drawn into");
            }
            if (state == Engine.STATE_ERROR) return end(Outcome.Kind.FAILED, failure());
            if (length > 0) lengthMs = length;
            if (playing == 0 && state != Engine.STATE_PAUSED) {
                if (Thread.currentThread().isInterrupted()) return end(Outcome.Kind.INTERRUPTED, "interrupted");
                if (state != Engine.STATE_ENDED) return end(Outcome.Kind.FAILED, "stopped before its end");
                finish(volume);
                return new Outcome(Outcome.Kind.PLAYED, null);
            }
            if (state == Engine.STATE_PLAYING) {
                playedNanos += now - lastPoll;
                if (timeMs >= 0) show(timeMs, volume);
            }
            lastPoll = now;
            if (timeMs != lastTime) {
                lastProgress = now;
                lastTime = timeMs;
            }
            if (state != Engine.STATE_PAUSED && (now - lastProgress) / 1_000_000 > STALL_MS) {
                Morvant.VLC_Stop(object);
                return end(Outcome.Kind.STALLED, "playback made no progress for " + STALL_MS / 1000 + " s");
            }
            if (listener != null) listener.polled(state, timeMs, length);
            try {
                Thread.sleep(pollMs);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                Morvant.VLC_Stop(object);
                return end(Outcome.Kind.INTERRUPTED, "interrupted");
            }
        }
    }

    /** Why the item failed, from the engine's report: the HTTP status, the socket error, its own. */
    private String failure() {
        int status = Morvant.VLC_VariableGet(object, "http-status");
        int socketError = Morvant.VLC_VariableGet(object, "socket-error");
        int itemError = Morvant.VLC_VariableGet(object, "item-error");
        if (status >= 400) return "HTTP status " + status;
        if (socketError > 0) return Engine.describeSocketError(socketError);
        // The engine's own reason, unless it gave none (E_ENGINE).
        if (itemError > 0 && -itemError != Engine.E_ENGINE) return Engine.describe(-itemError);
        return "the engine could not open it";
    }

    private void show(int timeMs, int volume) {
        shownMs = Math.max(shownMs, lengthMs > 0 ? Math.min(timeMs, lengthMs) : timeMs);
        String line = bar(shownMs, lengthMs, volume, index, count);
        if (terminal) {
            out.print("\r" + line);
            out.flush();
        } else if (lastLine.isEmpty() || !clock(shownMs, lengthMs).equals(clock(lastShownMs, lengthMs))) {
            out.println(line);
        }
        lastShownMs = shownMs;
        lastLine = line;
    }

    /** The item played to its end: its bar full, at its length. */
    private void finish(int volume) {
        int endMs = lengthMs > 0 ? lengthMs : Math.max(shownMs, (int) (playedNanos / 1_000_000));
        String line = bar(endMs, endMs, volume, index, count);
        if (terminal) {
            out.println("\r" + line);
        } else if (!line.equals(lastLine)) {
            out.println(line);
        }
    }

    private Outcome end(Outcome.Kind kind, String reason) {
        if (terminal && !lastLine.isEmpty()) out.println();
        return new Outcome(kind, reason);
    }

    static String bar(int timeMs, int lengthMs, int volume, int index, int count) {
        int filled = lengthMs > 0 ? (int) Math.min(BAR_WIDTH, (long) timeMs * BAR_WIDTH / lengthMs) : 0;
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < BAR_WIDTH; i++) b.append(i < filled ? '#' : '-');
        b.append("] ").append(clock(timeMs, lengthMs)).append(" / ").append(lengthMs > 0 ? clock(lengthMs, lengthMs) : "?:??");
        b.append("  item ").append(index + 1).append('/').append(count);
        b.append("  volume ").append(volume);
        return b.toString();
    }

    /**
     * A time as m:ss, or m:ss.t (tenths, rounded down) for an item shorter than a second, whose
     * whole seconds would all read 0:00. An unknown length (0) gives whole seconds.
     */
    static String clock(int ms, int lengthMs) {
        ms = Math.max(ms, 0);
        int s = ms / 1000;
        // Not String.format: the window shows the clock a few times a second, and a formatter
        // (its pattern, the locale's symbols) cost the JVM more than the rest of its poll.
        String clock = s / 60 + (s % 60 < 10 ? ":0" : ":") + s % 60;
        return lengthMs > 0 && lengthMs < 1000 ? clock + "." + ms % 1000 / 100 : clock;
    }
}
