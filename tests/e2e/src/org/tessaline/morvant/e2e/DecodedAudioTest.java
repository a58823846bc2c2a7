package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.tessaline.morvant.e2e.TestMedia.GAINS;
import static org.tessaline.morvant.e2e.TestMedia.STEPS_HZ;
import static org.tessaline.morvant.e2e.TestMedia.STEP_SECONDS;
import static org.tessaline.morvant.e2e.TestMedia.TONE_HZ;
import static org.tessaline.morvant.e2e.TestMedia.TONE_SECONDS;

import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.parallel.Execution;
import org.junit.jupiter.api.parallel.ExecutionMode;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.e2e.TestMedia.Format;
import org.tessaline.morvant.player.Engine;

/**
 * What the engine decodes, measured on the sound its file output writes: each format, the
 * target options, seeking and the volume. Each test is one engine object of its own, and the
 * tests run side by side (they mostly wait for the engine to play in real time).
 */
@Tag("decoded")
@Execution(ExecutionMode.CONCURRENT)
class DecodedAudioTest {
    /**
     * Duration: 5 %. The codecs add start-up samples or trim the end (measured: Opus 2.4 % short,
     * Vorbis 0.8 % short, the others within 0.2 %).
     */
    static final double DURATION_TOLERANCE = 0.05;
    /**
     * Frequency: 1 %. Zero crossings over three seconds place 440 Hz within 0.01 %; the rest is
     * room for the lossy codecs, which keep a pure tone's frequency (measured within 0.05 %).
     */
    static final double FREQUENCY_TOLERANCE = 0.01;
    /**
     * Level of a channel against its peak amplitude over the square root of two: 10 %. The
     * lossless formats keep it to the last bit; MP3 at 128 kbit/s lowers a pure tone by 5 % (so
     * does ffmpeg's own decoder: it is the encoder), the other lossy ones by under 1 %.
     */
    static final double LEVEL_TOLERANCE = 0.10;
    /**
     * The channels' levels against each other (2:1 in the source): 2 %. The codecs change both
     * alike (measured within 0.4 %), so this shows a swap or a mix-down that the level alone
     * would not.
     */
    static final double BALANCE_TOLERANCE = 0.02;
    /** The span measured is the sound less this much at either end: fades and codec transients. */
    static final double EDGE_S = 0.25;
    /** Magnitude from which a sample counts as sound: a tenth of the quieter channel's peak. */
    static final double SOUND = 0.025;
    /** Silence: nothing above one step of the 16-bit output. */
    static final double SILENCE = 1.0 / 32768;

    static final Capture.Step AFTER_A_QUARTER_SECOND = object ->
        Fixtures.await("a quarter second played", () -> Morvant.VLC_VariableGet(object, "time-ms") >= 250);

    static void assertNear(double expected, double actual, double relative, String what) {
        assertTrue(Math.abs(actual - expected) <= Math.abs(expected) * relative,
                   what + ": " + actual + ", expected " + expected + " within " + relative * 100 + " %");
    }

    /** The tone's frequency and each channel's level, over the span; Executables for assertAll. */
    static List<Executable> toneChecks(CapturedAudio audio, double from, double to, double hz, String what) {
        List<Executable> checks = new ArrayList<>();
        checks.add(() -> assertEquals(GAINS.length, audio.channels(), what + ": channels"));
        for (int c = 0; c < GAINS.length; c++) {
            int channel = c;
            checks.add(() -> assertNear(hz, audio.frequency(channel, from, to), FREQUENCY_TOLERANCE,
                                        what + ": frequency of channel " + channel));
            checks.add(() -> assertNear(GAINS[channel] / Math.sqrt(2), audio.rms(channel, from, to),
                                        LEVEL_TOLERANCE, what + ": level of channel " + channel));
        }
        checks.add(() -> assertNear(GAINS[0] / GAINS[1], audio.rms(0, from, to) / audio.rms(1, from, to),
                                    BALANCE_TOLERANCE, what + ": left against right"));
        return checks;
    }

    @ParameterizedTest
    @EnumSource(Format.class)
    void eachFormatDecodesToTheTone(Format format) throws Exception {
        Capture.Result r = Capture.of(TestMedia.file(format)).run();
        CapturedAudio audio = r.audio();
        double[] sound = audio.sound(SOUND);
        List<Executable> checks = new ArrayList<>(toneChecks(audio, sound[0] + EDGE_S, sound[1] - EDGE_S, TONE_HZ,
                                                             format.label));
        checks.add(() -> assertNear(TONE_SECONDS, audio.seconds(), DURATION_TOLERANCE, format.label + ": duration"));
        // Whole seconds, rounded down: 3.5 s reads 3, before playing (the adapter probes a file
        // when it is added) and while playing.
        checks.add(() -> assertEquals(3, r.lengthBeforePlay(), format.label + ": length before playing"));
        checks.add(() -> assertEquals(3, r.lengthWhilePlaying(), format.label + ": length while playing"));
        checks.add(() -> assertNear(TONE_SECONDS * 1000, r.lengthMsWhilePlaying(), DURATION_TOLERANCE,
                                    format.label + ": length-ms"));
        checks.add(() -> assertEquals(Engine.STATE_ENDED, r.endState(), format.label + ": state at the end"));
        System.out.printf("%s: %s, %.2f / %.2f Hz, level %.4f / %.4f, length %d ms, played in %d ms%n", format.label,
                          audio, audio.frequency(0, sound[0] + EDGE_S, sound[1] - EDGE_S),
                          audio.frequency(1, sound[0] + EDGE_S, sound[1] - EDGE_S),
                          audio.rms(0, sound[0] + EDGE_S, sound[1] - EDGE_S),
                          audio.rms(1, sound[0] + EDGE_S, sound[1] - EDGE_S), r.lengthMsWhilePlaying(), r.playMs());
        assertAll(format.label + " (" + audio + ")", checks);
    }

    /** ":start-time=1" starts one second in: the capture is one second shorter. */
    @Test
    void startTimeOptionShortensTheSoundByOneSecond() throws Exception {
        CapturedAudio audio = Capture.of(TestMedia.file(Format.WAV)).options(":start-time=1").run().audio();
        assertNear(TONE_SECONDS - 1, audio.seconds(), DURATION_TOLERANCE, "duration from 1 s on");
        double[] sound = audio.sound(SOUND);
        // The tone plays from the first sample on: no fade-in, so no start from the file's top.
        assertTrue(sound[0] < 0.005, "sound from the start: " + sound[0] + " s");
        assertAll(toneChecks(audio, EDGE_S, sound[1] - EDGE_S, TONE_HZ, "from 1 s on"));
    }

    @Test
    void unknownTargetOptionDoesNoHarm() throws Exception {
        Capture.Result r = Capture.of(TestMedia.file(Format.WAV)).options(":no-such-option=5", "no-such-flag").run();
        CapturedAudio audio = r.audio();
        assertEquals(Engine.STATE_ENDED, r.endState());
        assertNear(TONE_SECONDS, audio.seconds(), DURATION_TOLERANCE, "duration");
        double[] sound = audio.sound(SOUND);
        assertAll(toneChecks(audio, sound[0] + EDGE_S, sound[1] - EDGE_S, TONE_HZ, "with unknown options"));
    }

    /**
     * VLC_PositionSet(0.5) a quarter second into the stepped tone: what was decoded before the
     * seek is 440 Hz, then the second half, 660 Hz, to the end.
     */
    @Test
    void seekingToTheMiddleSkipsToTheSecondTone() throws Exception {
        CapturedAudio audio = Capture.of(TestMedia.steppedTone()).whilePlaying(object -> {
            AFTER_A_QUARTER_SECOND.run(object);
            assertEquals(0, Morvant.VLC_PositionSet(object, Float.floatToRawIntBits(0.5f)));
        }).run().audio();
        double step = firstWindowAbove(audio, (STEPS_HZ[0] + STEPS_HZ[1]) / 2);
        // At least the quarter second that played; the engine decodes somewhat ahead of what
        // plays, but a seek that did nothing would leave the first tone its full two seconds.
        assertTrue(step >= 0.2, "440 Hz up to the seek: " + step + " s of " + audio);
        assertTrue(step < STEP_SECONDS - 0.2, "the first tone is cut short by the seek, at " + step + " s");
        System.out.printf("seek: 440 Hz for %.3f s, then 660 Hz; %s%n", step, audio);
        double end = audio.sound(SOUND)[1];
        List<Executable> checks = new ArrayList<>();
        checks.add(() -> assertNear(STEP_SECONDS, end - step, DURATION_TOLERANCE, "length of the 660 Hz part"));
        checks.add(() -> assertNear(STEP_SECONDS + step, audio.seconds(), DURATION_TOLERANCE,
                                    "duration: two seconds after the seek plus what played before"));
        checks.addAll(toneChecks(audio, 0.05, step - 0.05, STEPS_HZ[0], "before the seek"));
        checks.addAll(toneChecks(audio, step + 0.05, end - EDGE_S, STEPS_HZ[1], "after the seek"));
        assertAll(audio.toString(), checks);
    }

    /** The start of the first 50 ms window whose frequency is above {@code hz}; -1 when none is. */
    static double firstWindowAbove(CapturedAudio audio, double hz) {
        double window = 0.05;
        for (double t = 0; t + window <= audio.seconds(); t += window / 2) {
            if (audio.frequency(0, t, t + window) > hz) return t;
        }
        return -1;
    }

    /**
     * The file output has no volume control: the adapter applies volume and mute to the decoded
     * sound, with the engine's own cubic law (volume 50 is a gain of 0.125, -18 dB). Level: 2 %,
     * since a gain on a decoded WAV is exact but for 16-bit rounding. Set before playing, they
     * hold from the first sample.
     */
    @Test
    void volumeAndMuteSetBeforePlayingChangeTheLevel() throws Exception {
        CapturedAudio half = Capture.of(TestMedia.file(Format.WAV))
                                 .beforePlay(object -> assertEquals(0, Morvant.VLC_VolumeSet(object, 50)))
                                 .run().audio();
        CapturedAudio muted = Capture.of(TestMedia.file(Format.WAV))
                                  .beforePlay(object -> assertEquals(1, Morvant.VLC_VolumeMute(object)))
                                  .run().audio();
        List<Executable> checks = new ArrayList<>();
        for (int c = 0; c < GAINS.length; c++) {
            int channel = c;
            checks.add(() -> assertNear(0.125 * GAINS[channel] / Math.sqrt(2), half.rms(channel, 0.5, 3.0), 0.02,
                                        "volume 50: level of channel " + channel));
        }
        checks.add(() -> assertNear(TONE_SECONDS, muted.seconds(), DURATION_TOLERANCE, "muted: still plays"));
        checks.add(() -> assertTrue(muted.peak(0, muted.seconds()) <= SILENCE,
                                    "muted: silence, peak " + muted.peak(0, muted.seconds())));
        assertAll(checks);
    }

    /**
     * While playing, the change reaches the sound that is decoded from then on: about a second
     * after the point that is playing (the engine decodes ahead). The capture starts at full
     * level and ends at the new one.
     */
    @Test
    void volumeAndMuteWhilePlayingChangeTheRestOfTheSound() throws Exception {
        CapturedAudio half = Capture.of(TestMedia.steppedTone()).whilePlaying(object -> {
            AFTER_A_QUARTER_SECOND.run(object);
            assertEquals(0, Morvant.VLC_VolumeSet(object, 50));
        }).run().audio();
        CapturedAudio muted = Capture.of(TestMedia.steppedTone()).whilePlaying(object -> {
            AFTER_A_QUARTER_SECOND.run(object);
            assertEquals(1, Morvant.VLC_VolumeMute(object));
        }).run().audio();
        double end = 2 * STEP_SECONDS;
        List<Executable> checks = new ArrayList<>();
        for (int c = 0; c < GAINS.length; c++) {
            int channel = c;
            double full = GAINS[channel] / Math.sqrt(2);
            checks.add(() -> assertNear(full, half.rms(channel, 0.05, 0.25), 0.02, "full level at first"));
            checks.add(() -> assertNear(0.125 * full, half.rms(channel, end - 1.0, end - EDGE_S), 0.02,
                                        "volume 50 for the last second, channel " + channel));
            checks.add(() -> assertNear(full, muted.rms(channel, 0.05, 0.25), 0.02, "full level before muting"));
        }
        checks.add(() -> assertNear(end, muted.seconds(), DURATION_TOLERANCE, "muted: still plays to the end"));
        checks.add(() -> assertTrue(muted.peak(end - 1.0, end) <= SILENCE,
                                    "muted: the last second is silent, peak " + muted.peak(end - 1.0, end)));
        assertAll(checks);
    }
}
