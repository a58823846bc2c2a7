package org.tessaline.morvant.player;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Rectangle;
import java.awt.image.BufferedImage;
import java.awt.image.MultiResolutionImage;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.tessaline.morvant.player.WindowFixture.Run;

/**
 * With the JVM's user interface scaled ({@code -Dsun.java2d.uiScale=2}), the Canvas is sized in
 * device pixels: a picture of one-pixel columns shows each column as one pixel of the screen.
 */
@Tag("ui_scale")
class UiScaleTest {
    @Test
    void onePixelColumnsStaySharp() throws Exception {
        Run run = new Run(WindowFixture.stripes().toString());
        run.awaitPicture(0);
        run.pause();
        double scale = PlayerWindow.onEventThread(
            () -> run.window.frame.getGraphicsConfiguration().getDefaultTransform().getScaleX());
        assertEquals(2.0, scale, "the JVM scales its user interface by 2");
        Rectangle logical = run.pictureBounds();
        MultiResolutionImage shot = WindowFixture.robot().createMultiResolutionScreenCapture(logical);
        BufferedImage device = (BufferedImage) shot.getResolutionVariant(logical.width * scale, logical.height * scale);
        assertEquals(WindowFixture.WIDTH, device.getWidth(), "the picture is its own width in device pixels");
        int y = device.getHeight() / 2;
        int blurred = 0;
        StringBuilder row = new StringBuilder();
        for (int x = 1; x < device.getWidth(); x++) {
            int a = WindowFixture.green(device.getRGB(x - 1, y));
            int b = WindowFixture.green(device.getRGB(x, y));
            if (Math.abs(a - b) < 150) blurred++;
            if (x < 12) row.append(' ').append(b);
        }
        System.out.println("stripes at 2x, first device pixels:" + row + "; neighbours alike: " + blurred);
        assertTrue(blurred == 0, blurred + " neighbouring device pixels differ by less than 150:" + row);
        assertEquals(0, run.close());
    }
}
