package org.tessaline.morvant.player;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Writes a sine tone as a 16-bit mono PCM WAV file: the player's built-in sample, and the
 * fixtures of the end-to-end tests. The sample count is exact (seconds times rate), so the
 * engine reports a length of exactly that many seconds.
 */
public final class ToneWav {
    public static final int DEFAULT_RATE = 22050;

    private ToneWav() {}

    /** Writes {@code seconds} of a {@code frequencyHz} tone at {@code sampleRate} to {@code file}. */
    public static void write(Path file, int seconds, double frequencyHz, int sampleRate)
            throws IOException {
        if (seconds < 0 || sampleRate <= 0) throw new IllegalArgumentException("bad tone");
        int samples = Math.multiplyExact(seconds, sampleRate);
        int dataBytes = Math.multiplyExact(samples, 2);
        ByteBuffer header = ByteBuffer.allocate(44).order(ByteOrder.LITTLE_ENDIAN);
        header.put("RIFF".getBytes(java.nio.charset.StandardCharsets.US_ASCII))
              .putInt(36 + dataBytes)
              .put("WAVEfmt ".getBytes(java.nio.charset.StandardCharsets.US_ASCII))
              .putInt(16)                   // fmt chunk size
              .putShort((short) 1)          // PCM
              .putShort((short) 1)          // mono
              .putInt(sampleRate)
              .putInt(sampleRate * 2)       // bytes per second
              .putShort((short) 2)          // bytes per frame
              .putShort((short) 16)         // bits per sample
              .put("data".getBytes(java.nio.charset.StandardCharsets.US_ASCII))
              .putInt(dataBytes);
        ByteBuffer data = ByteBuffer.allocate(dataBytes).order(ByteOrder.LITTLE_ENDIAN);
        int fade = Math.min(samples / 2, sampleRate / 50);  // 20 ms in and out: no clicks
        for (int i = 0; i < samples; i++) {
            double gain = 0.3;
            if (i < fade) gain *= (double) i / fade;
            if (samples - 1 - i < fade) gain *= (double) (samples - 1 - i) / fade;
            double v = Math.sin(2 * Math.PI * frequencyHz * i / sampleRate) * gain;
            data.putShort((short) Math.round(v * Short.MAX_VALUE));
        }
        try (OutputStream out = Files.newOutputStream(file)) {
            out.write(header.array());
            out.write(data.array());
        }
    }

    /** {@code ToneWav FILE [SECONDS [FREQUENCY_HZ]]}: writes a tone file. */
    public static void main(String[] args) throws IOException {
        if (args.length < 1 || args.length > 3) {
            System.err.println("usage: ToneWav FILE [SECONDS [FREQUENCY_HZ]]");
            System.exit(2);
        }
        int seconds = args.length > 1 ? Integer.parseInt(args[1]) : 3;
        double hz = args.length > 2 ? Double.parseDouble(args[2]) : 440.0;
        write(Path.of(args[0]), seconds, hz, DEFAULT_RATE);
    }
}
