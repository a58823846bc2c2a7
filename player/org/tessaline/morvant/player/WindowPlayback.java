package org.tessaline.morvant.player;

import java.util.ArrayList;
import java.util.List;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * The window's playlist, played as the command-line player plays its MEDIA (each item the whole
 * engine playlist in turn, watched by {@link ItemWatch}), with the window's requests between:
 * next, previous, an item chosen in the list, stop and play, close. A request sets what to do
 * and interrupts the playing thread, whose watch then ends the item.
 *
 * <p>The verdict counts the items that played to their end or failed; an item left by a request
 * (skipped, stopped, or playing when the window closed) counts in neither.
 */
final class WindowPlayback {
    enum Kind { PLAY, STOP, NEXT, PREVIOUS, JUMP, CLOSE }

    record Request(Kind kind, int index) {}

    /** What the window shows of the playback, the watch's polls among it; called on the playing thread. */
    interface View extends ItemWatch.Listener {
        /** The item is added, not yet playing: the window takes its name and picture size. */
        void itemStarted(int index, String name);

        void stopped();
    }

    private final Player player;
    private final int object;
    private final List<String> items = new ArrayList<>();
    private final List<String> names = new ArrayList<>();
    private Request pending;  // the newest request not yet taken, under this object's lock
    private volatile Thread playing;
    private volatile int current = -1;
    private volatile boolean stopped;

    WindowPlayback(Player player, int object, List<String> media, String sampleName) {
        this.player = player;
        this.object = object;
        for (String m : media) add(m, sampleName != null ? sampleName : Media.shownName(m));
    }

    synchronized void add(String media, String name) {
        items.add(media);
        names.add(name);
    }

    synchronized List<String> names() {
        return new ArrayList<>(names);
    }

    private synchronized int count() {
        return items.size();
    }

    int current() {
        return current;
    }

    boolean isStopped() {
        return stopped;
    }

    /**
     * Asks the playing thread to act: the request and its interrupt under one lock, which the
     * playing thread takes to clear its interrupt and the request together (no interrupt of a
     * request already taken outlives it, to end the next item as Ctrl-C would).
     */
    synchronized void request(Kind kind, int index) {
        pending = new Request(kind, index);
        Thread t = playing;
        if (t != null) t.interrupt();
    }

    /** The request made since the last one taken, or null, with the thread's interrupt cleared. */
    private synchronized Request takeRequest() {
        Thread.interrupted();
        Request r = pending;
        pending = null;
        return r;
    }

    /** Plays the list through, or until the window closes; returns the exit status. */
    int run(View view) {
        playing = Thread.currentThread();
        try {
            return playList(view);
        } finally {
            playing = null;  // later requests (the window closing) have nothing to interrupt
            Thread.interrupted();
        }
    }

    private int playList(View view) {
        int played = 0;
        int counted = 0;
        List<String> failures = new ArrayList<>();
        int index = 0;
        while (index < count()) {
            String m;
            String name;
            synchronized (this) {
                m = items.get(index);
                name = names.get(index);
            }
            current = index;
            int total = count();
            int shown = index;
            String problem = player.start(object, index, total, m, name, () -> view.itemStarted(shown, name));
            ItemWatch.Outcome outcome = problem != null ? new ItemWatch.Outcome(ItemWatch.Outcome.Kind.FAILED, problem)
                                                        : player.watch(object, index, total, ItemWatch.WINDOW_POLL_MS, view);
            Request r = takeRequest();
            if (r == null && outcome.kind() == ItemWatch.Outcome.Kind.INTERRUPTED) return Player.EXIT_INTERRUPTED;
            // An item counts when it played to its end or failed by itself, not when a request ended it.
            if (r == null || problem != null || outcome.kind() == ItemWatch.Outcome.Kind.PLAYED) {
                switch (outcome.kind()) {
                    case PLAYED:
                        played++;
                        counted++;
                        break;
                    case FAILED:
                        if (problem == null) player.err.println("morvant-play: cannot play " + m + ": " + outcome.reason());
                        failures.add(player.failed(index, total, m, outcome.reason()));
                        counted++;
                        break;
                    case OUTPUT_FAILED:
                    case ENGINE_FAILED:
                        player.err.println("morvant-play: " + outcome.reason());
                        return Player.EXIT_SETUP;
                    case STALLED:
                        player.err.println("morvant-play: " + outcome.reason() + "; giving up");
                        return Player.EXIT_STALLED;
                    default:
                        break;
                }
            }
            if (r == null) {
                index++;
                continue;
            }
            if (r.kind() == Kind.STOP) {
                Morvant.VLC_Stop(object);
                r = awaitWhileStopped(view);
                if (r == null) return Player.EXIT_INTERRUPTED;
            }
            switch (r.kind()) {
                case CLOSE: return player.summary(played, counted, failures);
                case NEXT: index = Math.min(index + 1, count()); break;
                case PREVIOUS: index = Math.max(index - 1, 0); break;
                case JUMP: index = Math.max(0, Math.min(r.index(), count() - 1)); break;
                default: break;  // PLAY: the same item again
            }
        }
        return player.summary(played, counted, failures);
    }

    private Request awaitWhileStopped(View view) {
        stopped = true;
        view.stopped();
        try {
            for (;;) {
                try {
                    Thread.sleep(Long.MAX_VALUE);
                } catch (InterruptedException e) {
                    Request r = takeRequest();
                    if (r == null) {  // Ctrl-C
                        Thread.currentThread().interrupt();
                        return null;
                    }
                    if (r.kind() != Kind.STOP) return r;
                }
            }
        } finally {
            stopped = false;
        }
    }
}
