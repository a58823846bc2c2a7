package org.tessaline.morvant.player;

import java.awt.Canvas;
import java.awt.Color;
import java.awt.Dimension;
import java.awt.FontMetrics;
import java.awt.Graphics;

/**
 * The heavyweight Canvas that the engine draws the video into. Its X window goes away in
 * {@link #removeNotify}: the engine is stopped before that, or it would go on drawing into a
 * window that is gone (X errors). For an item without video it shows the item's name.
 */
final class VideoCanvas extends Canvas {
    private static final long serialVersionUID = 1L;

    private final transient Runnable stopEngine;
    private volatile String caption = "";

    VideoCanvas(Runnable stopEngine) {
        this.stopEngine = stopEngine;
        setBackground(Color.BLACK);
        setForeground(Color.WHITE);
        setFocusable(true);
        setPreferredSize(new Dimension(640, 360));
    }

    /** The text shown while no video is: the item's name, or nothing. */
    void setCaption(String text) {
        caption = text == null ? "" : text;
        repaint();
    }

    @Override
    public void update(Graphics g) {
        paint(g);  // no clearing first: the engine's picture would flicker
    }

    @Override
    public void paint(Graphics g) {
        String text = caption;
        g.setColor(getBackground());
        g.fillRect(0, 0, getWidth(), getHeight());
        if (text.isEmpty()) return;
        g.setColor(getForeground());
        FontMetrics metrics = g.getFontMetrics();
        g.drawString(text, Math.max(4, (getWidth() - metrics.stringWidth(text)) / 2),
                     (getHeight() + metrics.getAscent()) / 2);
    }

    @Override
    public void removeNotify() {
        stopEngine.run();
        super.removeNotify();
    }
}
