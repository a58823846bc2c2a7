package org.tessaline.morvant.player;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.player.WindowFixture.HEIGHT;
import static org.tessaline.morvant.player.WindowFixture.WIDTH;
import static org.tessaline.morvant.player.WindowFixture.blue;
import static org.tessaline.morvant.player.WindowFixture.green;
import static org.tessaline.morvant.player.WindowFixture.red;
import static org.tessaline.morvant.player.WindowFixture.rgb;

import java.awt.Dimension;
import java.awt.Rectangle;
import java.awt.event.KeyEvent;
import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;

import javax.imageio.ImageIO;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.tessaline.morvant.player.WindowFixture.Run;

/**
 * The picture in the window, read back from the screen: SMPTE bars at their colours as the
 * window opens, after a resize and in full screen; ffmpeg's test pattern against ffmpeg's own
 * frame at the same time.
 */
@Tag("picture")
class PictureTest {
    /** The seven bars of the top two thirds, at 75 %, left to right. */
    static final int[][] BARS = {
        {191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191},
    };
    static final int TOLERANCE = 30;
    static final double RMSE_LIMIT = 0.05;

    @Test
    void barsAtTheirColoursAfterAResizeAndInFullScreen() throws Exception {
        Run run = new Run(WindowFixture.bars().toString());
        run.awaitPicture(0);
        run.pause();
        checkBars(run, "as opened");
        keepScreenshot(run);

        PlayerWindow.onEventThread(() -> {
            run.window.frame.setSize(new Dimension(run.window.frame.getWidth() + 300, run.window.frame.getHeight() + 200));
            run.window.frame.validate();
            return null;
        });
        WindowFixture.sleep(500);
        Rectangle c = run.canvasBounds();
        assertTrue(c.height >= HEIGHT + 150, "the Canvas grew: " + c);
        checkBars(run, "after a resize to " + c.width + "x" + c.height);

        run.key(KeyEvent.VK_F);
        WindowFixture.await("full screen", () -> PlayerWindow.onEventThread(run.window::isFullScreen));
        WindowFixture.sleep(500);
        Rectangle full = run.canvasBounds();
        assertEquals(new Rectangle(0, 0, 1280, 1024), full, "the Canvas fills the screen");
        checkBars(run, "in full screen");
        run.key(KeyEvent.VK_ESCAPE);
        WindowFixture.await("out of full screen", () -> !PlayerWindow.onEventThread(run.window::isFullScreen));
        assertEquals(0, run.close());
    }

    @Test
    void testPatternIsFfmpegsOwnFrame() throws Exception {
        Path file = WindowFixture.testsrc();
        Run run = new Run(file.toString());
        run.awaitPicture(0);
        WindowFixture.sleep(1500);
        run.pause();
        int ms = run.timeMs();
        BufferedImage shown = run.capture(run.pictureBounds());
        assertEquals(WIDTH, shown.getWidth(), "the picture at its own size");
        // The time read while paused may stand a frame off the frame shown.
        double best = Double.MAX_VALUE;
        int bestMs = 0;
        for (int at = ms - 200; at <= ms + 200; at += 40) {
            if (at < 0) continue;
            double rmse = rmse(shown, WindowFixture.ffmpegFrame(file, at));
            if (rmse < best) {
                best = rmse;
                bestMs = at;
            }
        }
        System.out.printf("testsrc: RMSE %.4f against ffmpeg's frame at %d ms (paused at %d ms)%n", best, bestMs, ms);
        if (best > RMSE_LIMIT) ImageIO.write(shown, "png", WindowFixture.dir().resolve("shown.png").toFile());
        assertTrue(best <= RMSE_LIMIT, "RMSE " + best + " at " + bestMs + " ms");
        assertEquals(0, run.close());
    }

    /** Each bar's colour at its centre, with the picture wherever the Canvas puts it. */
    static void checkBars(Run run, String when) {
        Rectangle p = run.pictureBounds();
        BufferedImage image = run.capture(p);
        StringBuilder found = new StringBuilder();
        boolean right = true;
        for (int i = 0; i < BARS.length; i++) {
            int x = (int) ((i + 0.5) * image.getWidth() / BARS.length);
            int y = image.getHeight() / 3;
            int pixel = image.getRGB(x, y);
            int[] want = BARS[i];
            boolean ok = Math.abs(red(pixel) - want[0]) <= TOLERANCE && Math.abs(green(pixel) - want[1]) <= TOLERANCE
                         && Math.abs(blue(pixel) - want[2]) <= TOLERANCE;
            right &= ok;
            found.append(' ').append(rgb(pixel)).append(ok ? "" : "!");
        }
        System.out.println("bars " + when + " (" + p.width + "x" + p.height + "):" + found);
        assertTrue(right, "bars " + when + ":" + found);
    }

    /** Root-mean-square difference over every channel of every pixel, 0 to 1. */
    static double rmse(BufferedImage a, BufferedImage b) {
        double sum = 0;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                int p = a.getRGB(x, y);
                int q = b.getRGB(x, y);
                for (int shift = 0; shift <= 16; shift += 8) {
                    double d = ((p >> shift & 0xff) - (q >> shift & 0xff)) / 255.0;
                    sum += d * d;
                }
            }
        }
        return Math.sqrt(sum / (3.0 * WIDTH * HEIGHT));
    }

    /** The window as the README shows it, when the build asks for it. */
    static void keepScreenshot(Run run) throws Exception {
        String target = System.getProperty("morvant.test.screenshot");
        if (target == null || target.isEmpty()) return;
        Rectangle frame = PlayerWindow.onEventThread(() -> run.window.frame.getBounds());
        BufferedImage image = run.capture(frame);
        Files.createDirectories(Path.of(target).toAbsolutePath().getParent());
        ImageIO.write(image, "png", Path.of(target).toFile());
    }
}
