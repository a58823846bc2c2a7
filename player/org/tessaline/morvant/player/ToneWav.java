package org.tessaline.morvant.player;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Writes sine tones as 16-bit PCM WAV files: the player's built-in sample, and the fixtures of
 * the end-to-end tests (the source of every format they play). The sample count is exact
 * (seconds times rate), so the engine reports a length of exactly that many seconds.
 */
public final class ToneWav {
    public static final int DEFAULT_RATE = 22050;

    private ToneWav() {}

    /** Writes {@code seconds} of a {@code frequencyHz} tone at {@code sampleRate} to {@code file}. */
    public static void write(Path file, int seconds, double frequencyHz, int sampleRate)
            throws IOException {
        if (seconds < 0) throw new IllegalArgumentException("bad tone");
        write(file, sampleRate, new double[] {0.3}, seconds, frequencyHz);
    }

    /**
     * Writes tones one after the other, {@code secondsEach} of each of {@code frequenciesHz}, with
     * no jump in phase between them: one channel per entry of {@code channelGains}, each a sine of
     * that peak amplitude (0 to 1). The first and last 20 ms fade in and out.
     */
    public static void write(Path file, int sampleRate, double[] channelGains, double secondsEach,
                             double... frequenciesHz) throws IOException {
        int channels = channelGains.length;
        long perTone = Math.round(secondsEach * sampleRate);
        if (sampleRate <= 0 || channels < 1 || channels > 8 || perTone < 0 || frequenciesHz.length < 1)
            throw new IllegalArgumentException("bad tone");
        int samples = Math.toIntExact(perTone * frequenciesHz.length);
        int frameBytes = 2 * channels;
        int dataBytes = Math.multiplyExact(samples, frameBytes);
        ByteBuffer header = ByteBuffer.allocate(44).order(ByteOrder.LITTLE_ENDIAN);
        header.put("RIFF".getBytes(java.nio.charset.StandardCharsets.US_ASCII))
              .putInt(36 + dataBytes)
              .put("WAVEfmt ".getBytes(java.nio.charset.StandardCharsets.US_ASCII))
              .putInt(16)                          // fmt chunk size
              .putShort((short) 1)                 // PCM
              .putShort((short) channels)
              .putInt(sampleRate)
              .putInt(sampleRate * frameBytes)     // bytes per second
              .putShort((short) frameBytes)        // bytes per frame
              .putShort((short) 16)                // bits per sample
              .put("data".getBytes(java.nio.charset.StandardCharsets.US_ASCII))
              .putInt(dataBytes);
        ByteBuffer data = ByteBuffer.allocate(dataBytes).order(ByteOrder.LITTLE_ENDIAN);
        int fade = Math.min(samples / 2, sampleRate / 50);  // 20 ms in and out: no clicks
        double phaseAtToneStart = 0;
        for (int i = 0; i < samples; i++) {
            int tone = (int) (i / Math.max(perTone, 1));
            long inTone = i - tone * perTone;
            if (inTone == 0 && tone > 0)
                phaseAtToneStart += 2 * Math.PI * frequenciesHz[tone - 1] * perTone / sampleRate;
            double fadeGain = 1.0;
            if (i < fade) fadeGain *= (double) i / fade;
            if (samples - 1 - i < fade) fadeGain *= (double) (samples - 1 - i) / fade;
            double v = Math.sin(phaseAtToneStart + 2 * Math.PI * frequenciesHz[tone] * inTone / sampleRate);
            for (double gain : channelGains)
                data.putShort((short) Math.round(v * gain * fadeGain * Short.MAX_VALUE));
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
