package org.tessaline.morvant.player;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.awt.AWTException;
import java.awt.Component;
import java.awt.Frame;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.event.InputEvent;
import java.awt.event.KeyEvent;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;

import javax.swing.JFrame;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * The player's window in this JVM, on the X server of the test (tests/window/with_xvfb.sh): the
 * media it plays, made by ffmpeg at test time; a run of {@code morvant-play --window} on a thread
 * of its own; the Robot that presses keys over it and reads its pixels.
 */
final class WindowFixture {
    /** A bound for each wait: generous, for a machine busy with the rest of the suite. */
    static final long DEADLINE_MS = 20_000;
    static final int WIDTH = 320;
    static final int HEIGHT = 240;
    static final int FPS = 25;
    static final int SECONDS = 30;

    private static Path dir;
    private static Robot robot;

    private WindowFixture() {}

    static synchronized Robot robot() {
        if (robot == null) {
            try {
                robot = new Robot();
            } catch (AWTException e) {
                throw new AssertionError("no Robot on this display", e);
            }
            // No waitForIdle: AWT's sync with the X server took seconds (and up to a minute on a
            // busy machine) while the window repaints; the X server takes the Robot's events in
            // order, and each test waits for what they do.
            robot.setAutoDelay(20);
        }
        return robot;
    }

    /** A scratch folder for this JVM's media, removed at exit. */
    static synchronized Path dir() throws IOException {
        if (dir == null) {
            dir = Files.createTempDirectory("morvant-window-");
            dir.toFile().deleteOnExit();
        }
        return dir;
    }

    /** SMPTE colour bars, 320x240, 25 frames a second, 30 s. */
    static Path bars() throws IOException, InterruptedException {
        return video("bars.mp4", "smptebars=size=320x240:rate=25", "-crf", "10");
    }

    /** ffmpeg's test pattern with its frame counter, 320x240, 25 frames a second, 30 s. */
    static Path testsrc() throws IOException, InterruptedException {
        return video("testsrc.mp4", "testsrc=size=320x240:rate=25", "-crf", "10");
    }

    /** Columns of one pixel, dark and light by turns, losslessly coded: one picture, repeated. */
    static synchronized Path stripes() throws IOException, InterruptedException {
        Path file = dir().resolve("stripes.mp4");
        if (Files.exists(file)) return file;
        Path picture = dir().resolve("stripes.pgm");
        byte[] header = ("P5 " + WIDTH + " " + HEIGHT + " 255\n").getBytes(StandardCharsets.US_ASCII);
        byte[] pgm = Arrays.copyOf(header, header.length + WIDTH * HEIGHT);
        for (int i = 0; i < WIDTH * HEIGHT; i++) pgm[header.length + i] = (byte) (i % 2 == 0 ? 16 : 235);
        Files.write(picture, pgm);
        run(List.of(ffmpeg(), "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-framerate",
                    String.valueOf(FPS), "-i", picture.toString(), "-t", String.valueOf(SECONDS), "-c:v", "libx264",
                    "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", file.toString()));
        file.toFile().deleteOnExit();
        picture.toFile().deleteOnExit();
        return file;
    }

    static Path tone(int seconds) throws IOException {
        Path file = dir().resolve("tone-" + seconds + ".wav");
        if (!Files.exists(file)) ToneWav.write(file, seconds, 440.0, 8000);
        return file;
    }

    private static synchronized Path video(String name, String source, String... quality)
            throws IOException, InterruptedException {
        Path file = dir().resolve(name);
        if (Files.exists(file)) return file;
        List<String> command = new ArrayList<>(List.of(ffmpeg(), "-nostdin", "-hide_banner", "-loglevel", "error",
            "-y", "-f", "lavfi", "-i", source, "-t", String.valueOf(SECONDS), "-c:v", "libx264", "-preset", "ultrafast"));
        command.addAll(List.of(quality));
        command.addAll(List.of("-pix_fmt", "yuv420p", file.toString()));
        run(command);
        file.toFile().deleteOnExit();
        return file;
    }

    static String ffmpeg() {
        String ffmpeg = System.getProperty("morvant.ffmpeg");
        assertNotNull(ffmpeg, "system property morvant.ffmpeg");
        return ffmpeg;
    }

    static byte[] run(List<String> command) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        byte[] out = p.getInputStream().readAllBytes();
        assertTrue(p.waitFor(60, TimeUnit.SECONDS), "finished: " + command);
        assertEquals(0, p.exitValue(), String.join(" ", command));
        return out;
    }

    /** ffmpeg's own frame of {@code file} at {@code ms}, in RGB, as the window should show it. */
    static BufferedImage ffmpegFrame(Path file, int ms) throws IOException, InterruptedException {
        byte[] rgb = run(List.of(ffmpeg(), "-nostdin", "-hide_banner", "-loglevel", "error", "-ss",
                                 String.format("%d.%03d", ms / 1000, ms % 1000), "-i", file.toString(), "-frames:v", "1",
                                 "-f", "rawvideo", "-pix_fmt", "rgb24", "-"));
        assertEquals(WIDTH * HEIGHT * 3, rgb.length, "one frame");
        BufferedImage image = new BufferedImage(WIDTH, HEIGHT, BufferedImage.TYPE_INT_RGB);
        for (int i = 0; i < WIDTH * HEIGHT; i++) {
            int r = rgb[3 * i] & 0xff;
            int g = rgb[3 * i + 1] & 0xff;
            int b = rgb[3 * i + 2] & 0xff;
            image.setRGB(i % WIDTH, i / WIDTH, r << 16 | g << 8 | b);
        }
        return image;
    }

    /** A run of the player's window in this JVM. */
    static final class Run {
        final ByteArrayOutputStream out = new ByteArrayOutputStream();
        final Thread thread;
        volatile int status = -1;
        PlayerWindow window;

        Run(String... args) {
            PrintStream stream = new PrintStream(out, true, StandardCharsets.UTF_8);
            Player player = new Player(stream, stream, false);
            List<String> all = new ArrayList<>(List.of("--window"));
            all.addAll(List.of(args));
            thread = new Thread(() -> status = player.run(all.toArray(new String[0])), "window-test-player");
            thread.start();
            await("the window", () -> (window = findWindow()) != null || !thread.isAlive());
            assertNotNull(window, () -> "no window; the player said:\n" + output());
        }

        String output() {
            return out.toString(StandardCharsets.UTF_8);
        }

        int state() {
            return Morvant.VLC_VariableGet(window.object, "state");
        }

        int timeMs() {
            return Morvant.VLC_VariableGet(window.object, "time-ms");
        }

        /** Waits for the item to show its picture: playing, with the video's size known. */
        void awaitPicture(int index) {
            await("item " + index + " playing with its picture",
                  () -> window.playback.current() == index && state() == 3
                        && Morvant.VLC_VariableGet(window.object, "video-width") > 0 && timeMs() > 300);
        }

        void pause() {
            assertEquals(0, Morvant.VLC_Pause(window.object));
            await("paused", () -> state() == 4);
            sleep(300);  // the last frame drawn
        }

        /** Closes the window as its close button would; returns the player's exit status. */
        int close() throws InterruptedException {
            PlayerWindow.onEventThread(() -> {
                window.frame.dispatchEvent(new java.awt.event.WindowEvent(window.frame,
                                                                          java.awt.event.WindowEvent.WINDOW_CLOSING));
                return null;
            });
            return join();
        }

        int join() throws InterruptedException {
            thread.join(DEADLINE_MS);
            if (thread.isAlive()) fail("the player did not end; it said:\n" + output());
            return status;
        }

        /** The Canvas on the screen, in the screen's coordinates. */
        Rectangle canvasBounds() {
            return PlayerWindow.onEventThread(() -> new Rectangle(window.canvas.getLocationOnScreen(),
                                                                  window.canvas.getSize()));
        }

        /** The picture inside the Canvas: the video's size, scaled to fit and centred. */
        Rectangle pictureBounds() {
            Rectangle c = canvasBounds();
            double scale = Math.min((double) c.width / WIDTH, (double) c.height / HEIGHT);
            int w = (int) Math.round(WIDTH * scale);
            int h = (int) Math.round(HEIGHT * scale);
            return new Rectangle(c.x + (c.width - w) / 2, c.y + (c.height - h) / 2, w, h);
        }

        BufferedImage capture(Rectangle r) {
            return robot().createScreenCapture(r);
        }

        void pointAtPicture() {
            Rectangle c = canvasBounds();
            robot().mouseMove(c.x + c.width / 2, c.y + c.height / 2);
        }

        /** Presses and lets go of a key with the pointer over the picture. */
        void key(int keyCode) {
            pointAtPicture();
            robot().keyPress(keyCode);
            robot().keyRelease(keyCode);
        }

        void click(Component c, int count) {
            Point p = PlayerWindow.onEventThread(() -> {
                Point at = c.getLocationOnScreen();
                at.translate(c.getWidth() / 2, c.getHeight() / 2);
                return at;
            });
            robot().mouseMove(p.x, p.y);
            for (int i = 0; i < count; i++) {
                robot().mousePress(InputEvent.BUTTON1_DOWN_MASK);
                robot().mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
            }
        }
    }

    private static PlayerWindow findWindow() {
        return PlayerWindow.onEventThread(() -> {
            for (Frame f : Frame.getFrames()) {
                if (f instanceof JFrame && f.isShowing()) {
                    Object w = ((JFrame) f).getRootPane().getClientProperty(PlayerWindow.class);
                    if (w instanceof PlayerWindow) return (PlayerWindow) w;
                }
            }
            return null;
        });
    }

    static void await(String what, BooleanSupplier condition) {
        long start = System.nanoTime();
        long deadline = start + DEADLINE_MS * 1_000_000;
        while (!condition.getAsBoolean()) {
            if (System.nanoTime() > deadline) fail("gave up waiting (" + DEADLINE_MS + " ms) for " + what);
            sleep(20);
        }
        long waited = (System.nanoTime() - start) / 1_000_000;
        if (waited > 1000) System.out.println("waited " + waited + " ms for " + what);
    }

    static void sleep(long ms) {
        try {
            Thread.sleep(ms);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new AssertionError(e);
        }
    }

    static int red(int rgb) {
        return rgb >> 16 & 0xff;
    }

    static int green(int rgb) {
        return rgb >> 8 & 0xff;
    }

    static int blue(int rgb) {
        return rgb & 0xff;
    }

    static String rgb(int rgb) {
        return String.format("(%d, %d, %d)", red(rgb), green(rgb), blue(rgb));
    }


    static int keyOf(char c) {
        return KeyEvent.getExtendedKeyCodeForChar(c);
    }
}
