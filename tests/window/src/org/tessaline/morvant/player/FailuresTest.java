package org.tessaline.morvant.player;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.player.WindowFixture.await;

import java.awt.Canvas;
import java.awt.Frame;
import java.awt.Rectangle;
import java.awt.event.KeyEvent;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import javax.swing.JPanel;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * What goes wrong: a component without a window of its own, a window that the engine cannot
 * draw into, the window closed while a video plays, no display at all.
 */
@Tag("failures")
class FailuresTest {
    /**
     * An X error: AWT's, as its noisy error handler prints it ("Xerror BadWindow ..." and the
     * request on the next line), or one of the engine's X outputs, among its debugging messages
     * ("cannot put image: X11 error 9"). AWT's drop-target code reads a property of the frame's
     * window once that is gone (X_GetProperty), with or without a video: not the engine's, not
     * counted.
     */
    static final Pattern X_ERROR =
        Pattern.compile("X11 error|Xerror.*\\n(?!Major opcode 20 \\(X_GetProperty\\)).*");

    @BeforeAll
    static void load() {
        System.load(System.getProperty("morvant.library"));
        assertEquals(1, Morvant.VLC_LoadLibrary(System.getProperty("morvant.engine")));
        CanvasWindow.load(System.getProperty("morvant.player.window"));
    }

    @Test
    void onlyADisplayableCanvasHasAWindow() {
        IllegalArgumentException panel = assertThrows(IllegalArgumentException.class,
            () -> PlayerWindow.onEventThread(() -> CanvasWindow.of(new JPanel())));
        assertTrue(panel.getMessage().contains("javax.swing.JPanel"), panel.getMessage());
        assertThrows(IllegalArgumentException.class, () -> PlayerWindow.onEventThread(() -> CanvasWindow.of(new Canvas())),
                     "a Canvas in no window is not displayable");
        assertThrows(IllegalArgumentException.class, () -> CanvasWindow.of(null));
        Frame frame = frameWithCanvas("shown");
        long id = PlayerWindow.onEventThread(() -> CanvasWindow.of(frame.getComponent(0)));
        assertTrue(id > 0, "the JVM lives on, and a shown Canvas has a window: " + id);
        PlayerWindow.onEventThread(() -> {
            frame.dispose();
            return null;
        });
    }

    @Test
    void aWindowTheEngineCannotUseIsAnOutputErrorAndNoWindowOfItsOwn() throws Exception {
        // A window that was: a Canvas's, gone with its frame.
        Frame frame = frameWithCanvas("gone");
        long dead = PlayerWindow.onEventThread(() -> CanvasWindow.of(frame.getComponent(0)));
        PlayerWindow.onEventThread(() -> {
            frame.dispose();
            return null;
        });
        Set<String> before = topLevelWindows();
        int object = Morvant.VLC_Create();
        String[] options = {"morvant-window-test", "--quiet", "--aout=dummy"};
        assertEquals(0, Morvant.VLC_Init(object, options.length, options));
        try {
            assertEquals(0, Morvant.VLC_VariableSet(object, "video-window", (int) dead));
            assertEquals(0, Morvant.VLC_AddTarget(object, WindowFixture.bars().toString(), new String[0], 0,
                                                  Engine.MODE_APPEND | Engine.MODE_GO, Engine.POSITION_END));
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            ItemWatch.Outcome outcome = new ItemWatch(new PrintStream(out, true, StandardCharsets.UTF_8), false,
                                                      object, 0, 1).watch();
            assertEquals(ItemWatch.Outcome.Kind.OUTPUT_FAILED, outcome.kind());
            assertTrue(outcome.reason().contains("window cannot be drawn into"), outcome.reason());
            assertEquals(Engine.OUTPUT_VIDEO, Morvant.VLC_VariableGet(object, "output-error") & Engine.OUTPUT_VIDEO);
            Set<String> after = topLevelWindows();
            after.removeAll(before);
            assertTrue(after.isEmpty(), "no window of the engine's own: " + after);
        } finally {
            Morvant.VLC_CleanUp(object);
            Morvant.VLC_Destroy(object);
        }
    }

    @Test
    void closingWhilePlayingStopsTheEngineFirstAndCountsWhatPlayed() throws Exception {
        Process p = player(List.of("-Dsun.awt.noisyerrorhandler=true"), List.of("--window", "--verbose", "--verbose",
                           WindowFixture.tone(1).toString(), WindowFixture.bars().toString()), false);
        StringBuilder out = new StringBuilder();
        Thread reader = drain(p.getInputStream(), out);
        StringBuilder err = new StringBuilder();
        Thread errors = drain(p.getErrorStream(), err);
        await("the second item playing", () -> { synchronized (out) { return out.toString().contains("0:01 / 0:30"); } });
        Rectangle window = windowNamed("bars.mp4 - morvant-play");
        WindowFixture.robot().mouseMove(window.x + window.width / 3, window.y + window.height / 3);
        WindowFixture.robot().keyPress(KeyEvent.VK_Q);
        WindowFixture.robot().keyRelease(KeyEvent.VK_Q);
        assertTrue(p.waitFor(WindowFixture.DEADLINE_MS, TimeUnit.MILLISECONDS), "the player ends");
        reader.join();
        errors.join();
        assertEquals(0, p.exitValue(), out + "\n" + err);
        assertTrue(out.toString().contains("Done: 1 of 1 item played."), out.toString());
        assertNoJniWarnings(out + "\n" + err);
        Matcher xError = X_ERROR.matcher(err);
        assertFalse(xError.find(), () -> "no X error: " + xError.group() + "\n" + err);
    }

    @Test
    void withoutADisplayItSaysSoAtOnce() throws Exception {
        Process p = player(List.of(), List.of("--window", WindowFixture.tone(1).toString()), true);
        assertTrue(p.waitFor(WindowFixture.DEADLINE_MS, TimeUnit.MILLISECONDS));
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(Player.EXIT_SETUP, p.exitValue(), err);
        assertEquals("", out);
        assertEquals("morvant-play: --window: no display (DISPLAY is not set)\n", err);
    }

    /** A shown frame that holds a Canvas alone. */
    static Frame frameWithCanvas(String title) {
        return PlayerWindow.onEventThread(() -> {
            Frame f = new Frame(title);
            f.add(new Canvas());
            f.setSize(100, 80);
            f.setVisible(true);
            return f;
        });
    }

    /** The player in a JVM of its own, as morvant-play starts it, under CheckJNI. */
    static Process player(List<String> jvmArgs, List<String> args, boolean noDisplay) throws IOException {
        List<String> command = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                                                       "-Xcheck:jni"));
        command.addAll(jvmArgs);
        command.add("@" + System.getProperty("morvant.player.args"));
        command.addAll(args);
        ProcessBuilder builder = new ProcessBuilder(command);
        if (noDisplay) builder.environment().remove("DISPLAY");
        return builder.start();
    }

    /**
     * No CheckJNI or native-access warning in a player's output but AWT's own: a warning whose
     * first frame line after it is of sun.font, as the runs of these tests allow (the warnings
     * of two threads may come one after the other).
     */
    static void assertNoJniWarnings(String output) {
        int warnings = 0;
        for (String line : output.split("\n", -1)) {
            if (line.contains("WARNING in native method")) {
                warnings++;
            } else if (warnings > 0 && line.trim().startsWith("at ")) {
                assertTrue(line.trim().startsWith("at sun.font."), () -> "JNI warning from the player:\n" + output);
                warnings = 0;
            } else {
                assertFalse(line.contains("FATAL ERROR in native method") || line.contains("WARNING: JNI local refs")
                            || line.contains("WARNING: A restricted method"),
                            () -> "JNI or native-access warning from the player:\n" + output);
            }
        }
        assertEquals(0, warnings, () -> "a JNI warning with no frame from the player:\n" + output);
    }

    static Thread drain(java.io.InputStream in, StringBuilder into) {
        Thread t = new Thread(() -> {
            try {
                byte[] buffer = new byte[4096];
                for (int n; (n = in.read(buffer)) > 0;) {
                    synchronized (into) {
                        into.append(new String(buffer, 0, n, StandardCharsets.UTF_8));
                    }
                }
            } catch (IOException e) {
                // the process is gone
            }
        });
        t.start();
        return t;
    }

    /** The windows that are children of the root window, by id. */
    static Set<String> topLevelWindows() throws IOException, InterruptedException {
        Set<String> ids = new HashSet<>();
        for (String line : xwininfo("-children")) {
            Matcher m = Pattern.compile("^\\s+(0x[0-9a-f]+) ").matcher(line);
            if (m.find()) ids.add(m.group(1));
        }
        return ids;
    }

    /** The screen rectangle of the top-level window of that name. */
    static Rectangle windowNamed(String name) throws IOException, InterruptedException {
        Pattern geometry = Pattern.compile("\"" + Pattern.quote(name) + "\".*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s+\\+(-?\\d+)\\+(-?\\d+)");
        for (String line : xwininfo("-tree")) {
            Matcher m = geometry.matcher(line);
            if (m.find()) {
                return new Rectangle(Integer.parseInt(m.group(5)), Integer.parseInt(m.group(6)),
                                     Integer.parseInt(m.group(1)), Integer.parseInt(m.group(2)));
            }
        }
        throw new AssertionError("no window named " + name);
    }

    static List<String> xwininfo(String how) throws IOException, InterruptedException {
        byte[] out = WindowFixture.run(List.of(System.getProperty("morvant.xwininfo"), "-root", how));
        return List.of(new String(out, StandardCharsets.UTF_8).split("\n"));
    }

}
