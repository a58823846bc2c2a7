package org.tessaline.morvant.e2e;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Decoded audio as the engine's file output wrote it (a WAV file), with the measurements the
 * end-to-end tests make on it: duration, level (RMS) per channel, and the dominant frequency by
 * zero crossings. Spans are given in seconds from the start of the file.
 */
final class CapturedAudio {
    final int rate;
    /** samples[channel][frame], full scale at 1.0. */
    final float[][] samples;

    private CapturedAudio(int rate, float[][] samples) {
        this.rate = rate;
        this.samples = samples;
    }

    /** Reads a WAV file of 16-bit PCM or 32-bit float samples. */
    static CapturedAudio read(Path file) throws IOException {
        ByteBuffer b = ByteBuffer.wrap(Files.readAllBytes(file)).order(ByteOrder.LITTLE_ENDIAN);
        if (b.remaining() < 12 || b.getInt(0) != 0x46464952 || b.getInt(8) != 0x45564157)
            throw new IOException(file + ": not a RIFF/WAVE file");
        int format = -1, channels = 0, rate = 0, bits = 0;
        int at = 12;
        while (at + 8 <= b.limit()) {
            int id = b.getInt(at);
            long size = b.getInt(at + 4) & 0xFFFFFFFFL;
            int body = at + 8;
            if (id == 0x20746d66) {  // "fmt "
                format = b.getShort(body) & 0xFFFF;
                channels = b.getShort(body + 2);
                rate = b.getInt(body + 4);
                bits = b.getShort(body + 14);
                if (format == 0xFFFE) format = b.getShort(body + 24) & 0xFFFF;  // extensible
            } else if (id == 0x61746164) {  // "data": to the end when the size was never written
                if (format < 0) throw new IOException(file + ": data before fmt");
                int end = size == 0 || body + size > b.limit() ? b.limit() : (int) (body + size);
                return new CapturedAudio(rate, decode(b, body, end, format, channels, bits, file));
            }
            at = (int) Math.min(b.limit(), body + size + (size & 1));
        }
        throw new IOException(file + ": no data chunk");
    }

    private static float[][] decode(ByteBuffer b, int from, int to, int format, int channels, int bits,
                                    Path file) throws IOException {
        boolean pcm16 = format == 1 && bits == 16;
        boolean float32 = format == 3 && bits == 32;
        if (!(pcm16 || float32) || channels < 1)
            throw new IOException(file + ": format " + format + ", " + bits + " bits, " + channels + " channels");
        int frameBytes = channels * bits / 8;
        int frames = (to - from) / frameBytes;
        float[][] out = new float[channels][frames];
        for (int f = 0; f < frames; f++) {
            for (int c = 0; c < channels; c++) {
                int at = from + f * frameBytes + c * bits / 8;
                out[c][f] = pcm16 ? b.getShort(at) / 32768f : b.getFloat(at);
            }
        }
        return out;
    }

    int channels() {
        return samples.length;
    }

    double seconds() {
        return (double) samples[0].length / rate;
    }

    private int frame(double second) {
        return (int) Math.max(0, Math.min(samples[0].length, Math.round(second * rate)));
    }

    double rms(int channel, double from, double to) {
        int a = frame(from), z = frame(to);
        double sum = 0;
        for (int i = a; i < z; i++) sum += (double) samples[channel][i] * samples[channel][i];
        return z > a ? Math.sqrt(sum / (z - a)) : 0;
    }

    /** The largest magnitude on any channel within the span. */
    double peak(double from, double to) {
        int a = frame(from), z = frame(to);
        double peak = 0;
        for (float[] channel : samples)
            for (int i = a; i < z; i++) peak = Math.max(peak, Math.abs(channel[i]));
        return peak;
    }

    /**
     * The tone's frequency within the span: the number of periods between the first and the last
     * upward zero crossing, over the time between them (each crossing placed between its two
     * samples by linear interpolation). A crossing counts only after the signal has been below
     * a tenth of the span's amplitude, so that noise around zero adds none. NaN when the span
     * holds fewer than two crossings.
     */
    double frequency(int channel, double from, double to) {
        float[] x = samples[channel];
        int a = frame(from), z = frame(to);
        double hysteresis = 0.1 * Math.sqrt(2) * rms(channel, from, to);
        boolean armed = false;
        double first = Double.NaN, last = Double.NaN;
        int crossings = 0;
        for (int i = a + 1; i < z; i++) {
            if (x[i - 1] < -hysteresis) armed = true;
            if (armed && x[i - 1] <= 0 && x[i] > 0) {
                double t = (i - 1 + x[i - 1] / (x[i - 1] - x[i])) / rate;
                if (crossings == 0) first = t;
                last = t;
                crossings++;
                armed = false;
            }
        }
        return crossings < 2 ? Double.NaN : (crossings - 1) / (last - first);
    }

    /**
     * The span in which the sound stands out: from the first to the last frame whose magnitude
     * on some channel reaches {@code threshold}; {0, 0} when none does.
     */
    double[] sound(double threshold) {
        int first = -1, last = -1;
        for (int i = 0; i < samples[0].length; i++) {
            for (float[] channel : samples) {
                if (Math.abs(channel[i]) >= threshold) {
                    if (first < 0) first = i;
                    last = i;
                    break;
                }
            }
        }
        return first < 0 ? new double[] {0, 0} : new double[] {(double) first / rate, (double) (last + 1) / rate};
    }

    @Override
    public String toString() {
        return String.format("%.3f s, %d Hz, %d channel(s)", seconds(), rate, channels());
    }
}
