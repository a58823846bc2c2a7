package org.tessaline.morvant.player;

import java.util.Arrays;
import java.util.stream.Stream;

/**
 * The values of libmorvant-engine (the engine adapter on libvlc), as a Java caller of
 * {@code Morvant}'s natives sees them. adapter/README.md has the whole table; the error codes
 * follow adapter/error_codes.h (the test adapter.ErrorCodes checks that they agree).
 */
public final class Engine {
    private Engine() {}

    // ---- Results: 0 or more is success; these negative codes are failures. ----
    /** From libmorvant itself: the engine library is not loaded or lacks the entry point. */
    public static final int UNREACHABLE = -1;
    public static final int E_NO_OBJECT = -2;
    public static final int E_STATE = -3;
    public static final int E_INVALID = -4;
    public static final int E_UNKNOWN_VARIABLE = -5;
    public static final int E_READ_ONLY = -6;
    public static final int E_NOT_FOUND = -7;
    public static final int E_ENGINE = -8;
    public static final int E_NO_ITEM = -9;
    public static final int E_TABLE_FULL = -10;
    public static final int E_NOT_PLAYABLE = -11;

    // ---- VLC_AddTarget mode bits and position. ----
    public static final int MODE_INSERT = 0x01;
    public static final int MODE_REPLACE = 0x02;
    public static final int MODE_APPEND = 0x04;
    public static final int MODE_GO = 0x08;
    /** Any negative position means the end of the playlist; this is the customary one. */
    public static final int POSITION_END = -666;

    // ---- Values of the "state" variable. ----
    public static final int STATE_IDLE = 0;
    public static final int STATE_OPENING = 1;
    public static final int STATE_BUFFERING = 2;
    public static final int STATE_PLAYING = 3;
    public static final int STATE_PAUSED = 4;
    public static final int STATE_STOPPED = 5;
    public static final int STATE_ENDED = 6;
    public static final int STATE_ERROR = 7;

    // ---- Bits of the "output-error" variable. ----
    public static final int OUTPUT_AUDIO = 1;
    public static final int OUTPUT_VIDEO = 2;

    /** The start-up option that keeps the engine (and the audio library) from printing. */
    public static final String QUIET = "--quiet";

    /**
     * The headless options that hold only without video, left out when a window shows it: no
     * video output, and the small read-ahead, which leaves the video decoder no time (its
     * frames came late and were dropped: 19 of 25 a second were shown).
     */
    public static final String[] NO_VIDEO_OPTIONS = {
        "--vout=dummy", "--no-video", "--file-caching=20", "--network-caching=20"
    };

    /**
     * Start-up options for playing without sound card or display. The dummy audio output
     * keeps no clock of its own, so the small read-ahead (file-caching and network-caching, in
     * ms) keeps the reported time close to real time up to the end of each item: with the
     * default second of network read-ahead, a stream's last second went by at once.
     */
    public static final String[] HEADLESS_OPTIONS =
        Stream.concat(Stream.of(QUIET, "--aout=dummy"), Arrays.stream(NO_VIDEO_OPTIONS)).toArray(String[]::new);

    /**
     * The socket error of the "socket-error" variable (an errno of Linux, where the adapter
     * runs), in words; the number alone for the rarer ones.
     */
    public static String describeSocketError(int errno) {
        switch (errno) {
            case 110: return "connection timed out";
            case 111: return "connection refused";
            case 101: return "network is unreachable";
            case 113: return "no route to host";
            case 104: return "connection reset by peer";
            case 99: return "cannot assign the requested address";
            default: return "socket error " + errno;
        }
    }

    /** A short English description of a result code. */
    public static String describe(int code) {
        switch (code) {
            case UNREACHABLE: return "engine library not loaded or entry point missing";
            case E_NO_OBJECT: return "no such engine object";
            case E_STATE: return "engine object not initialised (or already initialised)";
            case E_INVALID: return "invalid argument";
            case E_UNKNOWN_VARIABLE: return "unknown variable";
            case E_READ_ONLY: return "read-only variable";
            case E_NOT_FOUND: return "no such file, or it cannot be read";
            case E_ENGINE: return "the engine refused";
            case E_NO_ITEM: return "no such playlist item";
            case E_TABLE_FULL: return "too many engine objects";
            case E_NOT_PLAYABLE: return "no audio or video in it";
            default: return code >= 0 ? "success" : "error " + code;
        }
    }
}
