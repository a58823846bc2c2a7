package org.tessaline.morvant.player;

import java.awt.AWTError;
import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.EventQueue;
import java.awt.GraphicsDevice;
import java.awt.GraphicsEnvironment;
import java.awt.KeyEventDispatcher;
import java.awt.KeyboardFocusManager;
import java.awt.datatransfer.DataFlavor;
import java.awt.event.KeyEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.File;
import java.lang.reflect.InvocationTargetException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.function.Supplier;

import javax.swing.BorderFactory;
import javax.swing.Box;
import javax.swing.BoxLayout;
import javax.swing.DefaultListModel;
import javax.swing.JButton;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JList;
import javax.swing.JPanel;
import javax.swing.JScrollPane;
import javax.swing.JSlider;
import javax.swing.JToggleButton;
import javax.swing.ListSelectionModel;
import javax.swing.SwingUtilities;
import javax.swing.Timer;
import javax.swing.TransferHandler;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * {@code morvant-play --window}: a Swing window with the video in a heavyweight Canvas whose X
 * window the engine draws into ("video-window"), a control bar and the playlist.
 *
 * <p>Keys, wherever the focus is in the window: space pauses and plays, left and right seek 5 s,
 * up and down change the volume by 5, {@code f} or a double-click on the picture toggles full
 * screen, Esc leaves it, {@code n} and {@code p} play the next and previous item, {@code q}
 * closes the window. Files dropped on the window join the playlist. While a video plays, the X
 * screen saver is held off.
 */
final class PlayerWindow implements WindowPlayback.View {
    static final int SEEK_MS = 5_000;
    static final int VOLUME_STEP = 5;
    static final String TITLE = "morvant-play";
    private static final int SLIDER_STEPS = 1000;
    private static final int SCREEN_SAVER_MS = 30_000;

    final JFrame frame = new JFrame(TITLE);
    final VideoCanvas canvas;
    final JButton playPause = new JButton("Pause");
    final JButton stop = new JButton("Stop");
    final JButton previous = new JButton("Previous");
    final JButton next = new JButton("Next");
    final JSlider seek = new JSlider(0, SLIDER_STEPS, 0);
    final JLabel time = new SteadyLabel("0:00 / ?:??");
    final JSlider volume = new JSlider(0, 100, 100);
    final JToggleButton mute = new JToggleButton("Mute");
    final JToggleButton fullScreen = new JToggleButton("Full screen");
    final DefaultListModel<String> playlistModel = new DefaultListModel<>();
    final JList<String> playlist = new JList<>(playlistModel);
    private final JPanel controls = new JPanel();
    private final JScrollPane playlistPane = new JScrollPane(playlist);
    final WindowPlayback playback;
    final int object;
    /** Engine calls that may wait (seeking waits for the item to open): off the event thread. */
    private final ExecutorService engineCalls = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "morvant-play-controls");
        t.setDaemon(true);
        return t;
    });
    private final Timer screenSaver = new Timer(SCREEN_SAVER_MS, e -> holdScreenSaver());
    private volatile boolean hasVideo;
    private boolean closing;
    private final KeyEventDispatcher keys = this::key;
    /** What the controls show, as the last poll saw it; on the playing thread only. */
    private Shown shown;

    /** Why --window cannot work here, or null: a display, AWT on it, the window library. */
    static String problem(String library) {
        if (GraphicsEnvironment.isHeadless()) return "no display (DISPLAY is not set)";
        try {
            GraphicsEnvironment.getLocalGraphicsEnvironment().getDefaultScreenDevice();
        } catch (AWTError | LinkageError e) {
            return "cannot open the display " + System.getenv("DISPLAY") + ": " + e.getMessage();
        }
        if (library == null) {
            return "no window library in this build (system property morvant.player.window; it is built where "
                   + "openjdk-17-jdk and libx11-dev are installed)";
        }
        if (!Files.isRegularFile(Path.of(library))) {
            return "no " + library + " (the Debian package morvant-player-window has it)";
        }
        try {
            CanvasWindow.load(Path.of(library).toAbsolutePath().toString());
        } catch (UnsatisfiedLinkError e) {
            return "cannot load " + library + ": " + e.getMessage();
        }
        return null;
    }

    /** Opens the window, plays the playlist in it, closes it; returns the exit status. */
    static int play(Player player, int object, List<String> media, String sampleName) {
        WindowPlayback playback = new WindowPlayback(player, object, media, sampleName);
        PlayerWindow window;
        long id;
        try {
            window = onEventThread(() -> new PlayerWindow(playback, object));
            id = onEventThread(() -> CanvasWindow.of(window.canvas));
        } catch (RuntimeException e) {
            player.err.println("morvant-play: --window: the window could not be made: " + e.getMessage());
            return Player.EXIT_SETUP;
        }
        int r = id > 0 && id <= Integer.MAX_VALUE ? Morvant.VLC_VariableSet(object, "video-window", (int) id)
                                                   : Engine.E_INVALID;
        int status;
        if (r < 0) {
            player.err.println("morvant-play: --window: the engine cannot draw into the window: " + Engine.describe(r));
            status = Player.EXIT_SETUP;
        } else {
            status = playback.run(window);
        }
        onEventThread(() -> {
            window.close();
            return null;
        });
        window.engineCalls.shutdown();
        return status;
    }

    private PlayerWindow(WindowPlayback playback, int object) {
        this.playback = playback;
        this.object = object;
        canvas = new VideoCanvas(() -> Morvant.VLC_Stop(object));
        for (String name : playback.names()) playlistModel.addElement(name);

        playPause.addActionListener(e -> togglePause());
        stop.addActionListener(e -> playback.request(WindowPlayback.Kind.STOP, 0));
        previous.addActionListener(e -> playback.request(WindowPlayback.Kind.PREVIOUS, 0));
        next.addActionListener(e -> playback.request(WindowPlayback.Kind.NEXT, 0));
        // The slider seeks when the mouse lets it go, after a click or a drag (it takes no
        // keys): a change listener as well seeked a second time, on the same release.
        seek.addMouseListener(new MouseAdapter() {
            @Override
            public void mousePressed(MouseEvent e) {
                seekByUser = true;
            }

            @Override
            public void mouseReleased(MouseEvent e) {
                seekTo((float) seek.getValue() / SLIDER_STEPS);
                seekByUser = false;
            }
        });
        volume.addChangeListener(e -> {
            int v = volume.getValue();
            engine(() -> Morvant.VLC_VolumeSet(object, v));
        });
        mute.addActionListener(e -> engine(() -> Morvant.VLC_VolumeMute(object)));
        fullScreen.addActionListener(e -> setFullScreen(fullScreen.isSelected()));
        playlist.setSelectionMode(ListSelectionModel.SINGLE_SELECTION);
        playlist.addMouseListener(new MouseAdapter() {
            @Override
            public void mouseClicked(MouseEvent e) {
                int index = playlist.locationToIndex(e.getPoint());
                if (e.getClickCount() == 2 && index >= 0) playback.request(WindowPlayback.Kind.JUMP, index);
            }
        });
        canvas.addMouseListener(new MouseAdapter() {
            @Override
            public void mouseClicked(MouseEvent e) {
                canvas.requestFocusInWindow();
                if (e.getClickCount() == 2) setFullScreen(!isFullScreen());
            }
        });

        controls.setLayout(new BoxLayout(controls, BoxLayout.X_AXIS));
        controls.setBorder(BorderFactory.createEmptyBorder(4, 4, 4, 4));
        for (javax.swing.JComponent c : new javax.swing.JComponent[] {playPause, stop, previous, next}) {
            c.setFocusable(false);
            controls.add(c);
        }
        controls.add(Box.createHorizontalStrut(8));
        controls.add(seek);
        controls.add(Box.createHorizontalStrut(8));
        controls.add(time);
        controls.add(Box.createHorizontalStrut(8));
        volume.setPreferredSize(new Dimension(100, volume.getPreferredSize().height));
        volume.setMaximumSize(volume.getPreferredSize());
        controls.add(volume);
        controls.add(mute);
        controls.add(fullScreen);
        for (javax.swing.JComponent c : new javax.swing.JComponent[] {seek, volume, mute, fullScreen}) c.setFocusable(false);
        playlistPane.setPreferredSize(new Dimension(200, 0));
        playlist.setFocusable(false);

        frame.getContentPane().add(canvas, BorderLayout.CENTER);
        frame.getContentPane().add(controls, BorderLayout.SOUTH);
        frame.getContentPane().add(playlistPane, BorderLayout.EAST);
        frame.setDefaultCloseOperation(JFrame.DO_NOTHING_ON_CLOSE);
        frame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent e) {
                close();
            }
        });
        frame.setTransferHandler(new FileDrop());
        frame.getRootPane().putClientProperty(PlayerWindow.class, this);  // found by the tests' Robot
        KeyboardFocusManager.getCurrentKeyboardFocusManager().addKeyEventDispatcher(keys);
        frame.pack();
        frame.setLocationByPlatform(true);
        frame.setVisible(true);
        canvas.requestFocusInWindow();
        screenSaver.start();
    }

    private volatile boolean seekByUser;

    /** Closes the window: the playing thread is told first, the Canvas then stops the engine. */
    void close() {
        if (closing) return;
        closing = true;
        // The focus manager is the JVM's: left there, the dispatcher would keep this window.
        KeyboardFocusManager.getCurrentKeyboardFocusManager().removeKeyEventDispatcher(keys);
        playback.request(WindowPlayback.Kind.CLOSE, 0);
        screenSaver.stop();
        if (isFullScreen()) setFullScreen(false);
        frame.dispose();
    }

    boolean isFullScreen() {
        GraphicsDevice device = frame.getGraphicsConfiguration().getDevice();
        return device.getFullScreenWindow() == frame;
    }

    /** Full screen shows the picture alone. */
    void setFullScreen(boolean on) {
        if (on == isFullScreen()) return;
        GraphicsDevice device = frame.getGraphicsConfiguration().getDevice();
        controls.setVisible(!on);
        playlistPane.setVisible(!on);
        device.setFullScreenWindow(on ? frame : null);
        fullScreen.setSelected(on);
        frame.validate();
        canvas.requestFocusInWindow();
    }

    private boolean key(KeyEvent e) {
        if (e.getID() != KeyEvent.KEY_PRESSED || closing || !frame.isFocused()) return false;
        switch (e.getKeyCode()) {
            case KeyEvent.VK_SPACE: togglePause(); break;
            case KeyEvent.VK_LEFT: seekBy(-SEEK_MS); break;
            case KeyEvent.VK_RIGHT: seekBy(SEEK_MS); break;
            case KeyEvent.VK_UP: volume.setValue(Math.min(100, volume.getValue() + VOLUME_STEP)); break;
            case KeyEvent.VK_DOWN: volume.setValue(Math.max(0, volume.getValue() - VOLUME_STEP)); break;
            case KeyEvent.VK_F: setFullScreen(!isFullScreen()); break;
            case KeyEvent.VK_ESCAPE: setFullScreen(false); break;
            case KeyEvent.VK_N: playback.request(WindowPlayback.Kind.NEXT, 0); break;
            case KeyEvent.VK_P: playback.request(WindowPlayback.Kind.PREVIOUS, 0); break;
            case KeyEvent.VK_Q: frame.dispatchEvent(new WindowEvent(frame, WindowEvent.WINDOW_CLOSING)); break;
            default: return false;
        }
        return true;
    }

    private void togglePause() {
        if (playback.isStopped()) {
            playback.request(WindowPlayback.Kind.PLAY, 0);
            return;
        }
        engine(() -> Morvant.VLC_VariableGet(object, "state") == Engine.STATE_PAUSED ? Morvant.VLC_Play(object)
                                                                                    : Morvant.VLC_Pause(object));
    }

    private void seekBy(int deltaMs) {
        engine(() -> {
            int now = Morvant.VLC_VariableGet(object, "time-ms");
            int length = Morvant.VLC_VariableGet(object, "length-ms");
            if (now < 0) return now;
            int to = Math.max(0, now + deltaMs);
            if (length > 0) to = Math.min(to, length);
            return Morvant.VLC_VariableSet(object, "time-ms", to);
        });
    }

    private void seekTo(float position) {
        engine(() -> Morvant.VLC_PositionSet(object, Float.floatToRawIntBits(Math.max(0f, Math.min(1f, position)))));
    }

    private void engine(java.util.function.IntSupplier call) {
        if (!engineCalls.isShutdown()) engineCalls.execute(call::getAsInt);
    }

    /** What the controls show of the engine. */
    private record Shown(String clock, boolean paused, boolean muted, boolean video) {}

    /**
     * The controls follow the watch's polls (twice a second, on the playing thread), and the
     * event thread runs only when what they show changes: each of its turns, a timer's wake-up
     * and a repaint cost the JVM more than the rest of its share of playing.
     */
    @Override
    public void polled(int state, int timeMs, int lengthMs) {
        int at = Math.max(0, timeMs);
        Shown now = new Shown(ItemWatch.clock(at, lengthMs) + " / " + (lengthMs > 0 ? ItemWatch.clock(lengthMs, lengthMs) : "?:??"),
                              state == Engine.STATE_PAUSED, Morvant.VLC_VariableGet(object, "mute") == 1,
                              Morvant.VLC_VariableGet(object, "video-width") > 0);
        if (now.equals(shown)) return;
        shown = now;
        int position = lengthMs > 0 ? (int) Math.min(SLIDER_STEPS, (long) at * SLIDER_STEPS / lengthMs) : -1;
        SwingUtilities.invokeLater(() -> show(now, position));
    }

    private void show(Shown now, int position) {
        // The slider moves when the clock does.
        if (!now.clock().equals(time.getText())) {
            time.setText(now.clock());
            if (!seekByUser && position >= 0) seek.setValue(position);
        }
        playPause.setText(now.paused() || playback.isStopped() ? "Play" : "Pause");
        mute.setSelected(now.muted());
        if (now.video() != hasVideo) {
            hasVideo = now.video();
            canvas.setCaption(now.video() ? "" : captionOfCurrent());
        }
        int current = playback.current();
        if (current >= 0 && current < playlistModel.size() && playlist.getSelectedIndex() != current) {
            playlist.setSelectedIndex(current);
        }
    }

    private String captionOfCurrent() {
        int current = playback.current();
        return current >= 0 && current < playlistModel.size() ? playlistModel.get(current) : "";
    }

    private void holdScreenSaver() {
        if (hasVideo && canvas.isDisplayable() && Morvant.VLC_VariableGet(object, "state") == Engine.STATE_PLAYING) {
            CanvasWindow.resetScreenSaver(canvas);
        }
    }

    @Override
    public void itemStarted(int index, String name) {
        int width = Morvant.VLC_VariableGet(object, "video-width");
        int height = Morvant.VLC_VariableGet(object, "video-height");
        shown = null;  // the item's first poll shows it whole
        // Before the item plays: its first picture has the Canvas's new size.
        try {
            onEventThread(() -> {
                frame.setTitle(name + " - " + TITLE);
                hasVideo = false;
                canvas.setCaption(name);
                seek.setValue(0);
                if (width > 0 && height > 0 && !isFullScreen()) fitVideo(width, height);
                return null;
            });
        } catch (IllegalStateException interrupted) {
            // A request came meanwhile: its interrupt stands, and the watch ends the item.
        }
    }

    /** The Canvas at the picture's size in device pixels, so that each pixel of it is one on the screen. */
    private void fitVideo(int width, int height) {
        double scaleX = frame.getGraphicsConfiguration().getDefaultTransform().getScaleX();
        double scaleY = frame.getGraphicsConfiguration().getDefaultTransform().getScaleY();
        Dimension size = new Dimension((int) Math.round(width / scaleX), (int) Math.round(height / scaleY));
        if (size.equals(canvas.getSize())) return;
        canvas.setPreferredSize(size);
        frame.pack();
    }

    @Override
    public void stopped() {
        SwingUtilities.invokeLater(() -> {
            playPause.setText("Play");
            seek.setValue(0);
        });
        // No watch polls while stopped: the controls show the engine as the stop left it.
        shown = null;
        polled(Morvant.VLC_VariableGet(object, "state"), Morvant.VLC_VariableGet(object, "time-ms"),
               Morvant.VLC_VariableGet(object, "length-ms"));
    }

    /**
     * A label that has the window laid out again only when its text needs another size: the
     * clock's text changes every second, and a layout (every control asked its size again) cost
     * the JVM more than painting the label.
     */
    private static final class SteadyLabel extends JLabel {
        private static final long serialVersionUID = 1L;
        private Dimension laidOut;

        SteadyLabel(String text) {
            super(text);
        }

        @Override
        public void revalidate() {
            if (getParent() != null && isValid()) {
                Dimension size = getPreferredSize();
                if (size.equals(laidOut)) return;
                laidOut = size;
            }
            super.revalidate();
        }
    }

    /** Files dropped on the window join the playlist. */
    private final class FileDrop extends TransferHandler {
        private static final long serialVersionUID = 1L;

        @Override
        public boolean canImport(TransferSupport support) {
            return support.isDataFlavorSupported(DataFlavor.javaFileListFlavor);
        }

        @Override
        public boolean importData(TransferSupport support) {
            if (!canImport(support)) return false;
            try {
                @SuppressWarnings("unchecked")
                List<File> files = (List<File>) support.getTransferable().getTransferData(DataFlavor.javaFileListFlavor);
                for (File f : files) {
                    playback.add(f.getPath(), Media.shownName(f.getPath()));
                    playlistModel.addElement(Media.shownName(f.getPath()));
                }
                return true;
            } catch (java.awt.datatransfer.UnsupportedFlavorException | java.io.IOException e) {
                return false;
            }
        }
    }

    /** Runs {@code work} on the event thread and gives its result; its exception is thrown here. */
    static <T> T onEventThread(Supplier<T> work) {
        if (EventQueue.isDispatchThread()) return work.get();
        Object[] result = new Object[1];
        try {
            EventQueue.invokeAndWait(() -> result[0] = work.get());
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof RuntimeException) throw (RuntimeException) cause;
            if (cause instanceof Error) throw (Error) cause;
            throw new IllegalStateException(cause);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IllegalStateException("interrupted");
        }
        @SuppressWarnings("unchecked")
        T t = (T) result[0];
        return t;
    }
}
