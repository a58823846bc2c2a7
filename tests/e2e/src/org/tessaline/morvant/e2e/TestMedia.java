package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.EnumMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

import org.tessaline.morvant.player.ToneWav;

/**
 * The media that the end-to-end tests play, made once per JVM in a temporary folder: a stereo
 * tone from the player's tone generator and, from it, one file of each format with Debian's
 * ffmpeg (its path in the system property morvant.ffmpeg). Nothing is stored in the repository
 * and nothing is downloaded.
 */
final class TestMedia {
    static final int RATE = 44100;
    static final double TONE_HZ = 440;
    /** Half a second past a whole second, so that a length rounded down is told from one rounded to nearest. */
    static final double TONE_SECONDS = 3.5;
    /** Peak amplitude per channel: different, so that a swap or a mix-down of the channels shows. */
    static final double[] GAINS = {0.5, 0.25};
    /** The stepped tone for seeking: STEP_SECONDS of each frequency. */
    static final double[] STEPS_HZ = {440, 660};
    static final double STEP_SECONDS = 2;
    /** A bound for one ffmpeg run; each takes well under a second. */
    static final long FFMPEG_LIMIT_S = 60;

    /** The formats; each file holds the same tone. */
    enum Format {
        WAV("WAV", "RIFF/WAVE", "PCM, 16-bit", "wav"),
        FLAC("FLAC", "FLAC", "FLAC", "flac", "-c:a", "flac"),
        // Pages of 0.1 s (the muxer's default is 1 s): a stream cut short holds whole pages up to
        // close to the cut.
        VORBIS("Ogg Vorbis", "Ogg", "Vorbis", "ogg", "-c:a", "libvorbis", "-q:a", "4", "-page_duration", "100000"),
        OPUS("Opus", "Ogg", "Opus", "opus", "-c:a", "libopus", "-b:a", "96k"),
        MP3("MP3", "MPEG audio", "MP3 (layer III)", "mp3", "-c:a", "libmp3lame", "-b:a", "128k"),
        MP4("MP4 video", "MP4", "H.264 video, AAC audio", "mp4",
            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k");

        final String label;
        final String container;
        final String codec;
        final String extension;
        final List<String> encoder;

        Format(String label, String container, String codec, String extension, String... encoder) {
            this.label = label;
            this.container = container;
            this.codec = codec;
            this.extension = extension;
            this.encoder = List.of(encoder);
        }

        boolean hasVideo() {
            return this == MP4;
        }
    }

    private static Path dir;
    private static Path steps;
    private static final Map<Format, Path> files = new EnumMap<>(Format.class);

    private TestMedia() {}

    static synchronized Path file(Format format) {
        make();
        return files.get(format);
    }

    /** 440 Hz for two seconds, then 660 Hz for two seconds. */
    static synchronized Path steppedTone() {
        make();
        return steps;
    }

    /** A folder for a test's own files (captures), removed with the media when the JVM exits. */
    static synchronized Path scratch() {
        make();
        try {
            return Files.createTempDirectory(dir, "scratch-");
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    private static void make() {
        if (dir != null) return;
        try {
            Path made = Files.createTempDirectory("morvant-e2e-media-");
            Runtime.getRuntime().addShutdownHook(new Thread(() -> removeTree(made)));
            Path tone = made.resolve("tone.wav");
            ToneWav.write(tone, RATE, GAINS, TONE_SECONDS, TONE_HZ);
            steps = made.resolve("steps.wav");
            ToneWav.write(steps, RATE, GAINS, STEP_SECONDS, STEPS_HZ);
            files.put(Format.WAV, tone);
            encode(made, tone);
            dir = made;
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new AssertionError("interrupted while making the test media", e);
        }
    }

    /** Every compressed format from the tone, the ffmpeg runs side by side. */
    private static void encode(Path dir, Path tone) throws IOException, InterruptedException {
        String ffmpeg = System.getProperty("morvant.ffmpeg");
        assertNotNull(ffmpeg, "system property morvant.ffmpeg");
        List<Process> runs = new ArrayList<>();
        List<Format> formats = new ArrayList<>();
        for (Format format : Format.values()) {
            if (format.encoder.isEmpty()) continue;
            Path out = dir.resolve("tone." + format.extension);
            List<String> command = new ArrayList<>(List.of(ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"));
            if (format.hasVideo()) {
                // A small test pattern as long as the tone: the container then holds a video track too.
                command.addAll(List.of("-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=" + TONE_SECONDS));
            }
            command.addAll(List.of("-i", tone.toString()));
            command.addAll(format.encoder);
            command.add(out.toString());
            runs.add(new ProcessBuilder(command).redirectErrorStream(true)
                         .redirectOutput(dir.resolve(format.extension + ".log").toFile()).start());
            formats.add(format);
            files.put(format, out);
        }
        for (int i = 0; i < runs.size(); i++) {
            Process p = runs.get(i);
            Format format = formats.get(i);
            if (!p.waitFor(FFMPEG_LIMIT_S, TimeUnit.SECONDS)) {
                p.destroyForcibly();
                throw new AssertionError("ffmpeg did not finish " + format + " within " + FFMPEG_LIMIT_S + " s");
            }
            if (p.exitValue() != 0) {
                throw new AssertionError("ffmpeg failed on " + format + ":\n"
                                         + Files.readString(dir.resolve(format.extension + ".log")));
            }
        }
    }

    /** Ogg Vorbis from a WAV file, as the formats are made; returns the new file's path. */
    static Path vorbis(Path wav, String name) throws IOException, InterruptedException {
        Path out = wav.resolveSibling(name);
        List<String> command = new ArrayList<>(List.of(System.getProperty("morvant.ffmpeg"), "-nostdin", "-hide_banner",
                                                       "-loglevel", "error", "-y", "-i", wav.toString()));
        command.addAll(Format.VORBIS.encoder);
        command.add(out.toString());
        Process p = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(wav.resolveSibling(name + ".log").toFile())
                        .start();
        if (!p.waitFor(FFMPEG_LIMIT_S, TimeUnit.SECONDS) || p.exitValue() != 0) {
            p.destroyForcibly();
            throw new AssertionError("ffmpeg failed on " + name + ":\n" + Files.readString(wav.resolveSibling(name + ".log")));
        }
        return out;
    }

    private static void removeTree(Path root) {
        try (Stream<Path> paths = Files.walk(root)) {
            paths.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        } catch (IOException ignored) {
            // a temporary folder: what is left goes with the machine's clean-up
        }
    }
}
