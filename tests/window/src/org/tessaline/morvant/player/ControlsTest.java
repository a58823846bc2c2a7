package org.tessaline.morvant.player;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.player.WindowFixture.await;
import static org.tessaline.morvant.player.WindowFixture.robot;

import java.awt.Point;
import java.awt.event.InputEvent;
import java.awt.event.KeyEvent;
import java.nio.file.Path;

import javax.swing.plaf.basic.BasicSliderUI;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.player.WindowFixture.Run;

/**
 * Keys pressed with the pointer over the picture, and the controls, with the pointer of the X
 * server (java.awt.Robot): the keys reach the player, not the engine's video output.
 */
@Tag("controls")
class ControlsTest {
    static final int SLACK_MS = 600;

    @Test
    void keysOverThePictureAndTheControls() throws Exception {
        Path bars = WindowFixture.bars();
        Path testsrc = WindowFixture.testsrc();
        Run run = new Run(bars.toString(), testsrc.toString());
        run.awaitPicture(0);

        run.key(KeyEvent.VK_SPACE);
        await("paused by space", () -> run.state() == 4);
        int paused = run.timeMs();
        WindowFixture.sleep(700);
        assertEquals(paused, run.timeMs(), "the time stands still while paused");

        run.key(KeyEvent.VK_RIGHT);
        await("5 s on", () -> Math.abs(run.timeMs() - (paused + PlayerWindow.SEEK_MS)) <= SLACK_MS);

        run.key(KeyEvent.VK_DOWN);
        await("volume down by 5", () -> Morvant.VLC_VolumeGet(run.window.object) == 100 - PlayerWindow.VOLUME_STEP);

        // The slider's knob, dragged to 80 %.
        BasicSliderUI ui = (BasicSliderUI) run.window.seek.getUI();
        Point from = PlayerWindow.onEventThread(() -> sliderPoint(run, ui, run.window.seek.getValue()));
        Point to = PlayerWindow.onEventThread(() -> sliderPoint(run, ui, 800));
        robot().mouseMove(from.x, from.y);
        robot().mousePress(InputEvent.BUTTON1_DOWN_MASK);
        for (int i = 1; i <= 10; i++) robot().mouseMove(from.x + (to.x - from.x) * i / 10, to.y);
        robot().mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
        int lengthMs = WindowFixture.SECONDS * 1000;
        await("at 80 % after the drag", () -> Math.abs(run.timeMs() - lengthMs * 8 / 10) <= 2 * SLACK_MS);

        run.click(run.window.canvas, 2);
        await("full screen by a double-click", () -> PlayerWindow.onEventThread(run.window::isFullScreen));
        run.key(KeyEvent.VK_ESCAPE);
        await("out of full screen", () -> !PlayerWindow.onEventThread(run.window::isFullScreen));

        run.click(run.window.next, 1);
        run.awaitPicture(1);
        assertTrue(PlayerWindow.onEventThread(run.window.frame::getTitle).startsWith("testsrc.mp4"), "the title names it");
        run.key(KeyEvent.VK_P);
        run.awaitPicture(0);
        run.key(KeyEvent.VK_N);
        run.awaitPicture(1);

        run.key(KeyEvent.VK_Q);
        assertEquals(0, run.join(), run.output());
        assertTrue(run.output().contains("Done: 0 of 0 items played."), "left before any ended:\n" + run.output());
    }

    /** Where on the screen the slider's knob stands at {@code value}. */
    static Point sliderPoint(Run run, BasicSliderUI ui, int value) {
        int x = 0;
        while (x < run.window.seek.getWidth() && ui.valueForXPosition(x) < value) x++;
        Point p = run.window.seek.getLocationOnScreen();
        p.translate(x, run.window.seek.getHeight() / 2);
        return p;
    }
}
