package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.function.IntSupplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

class ForwardingTest extends RecordingEngineTest {
    /** Each forwarding native, the line the engine records, and the default result. */
    static Stream<Arguments> natives() {
        return Stream.of(
            Arguments.of("VLC_Create", (IntSupplier) Morvant::VLC_Create, "VLC_Create", 100),
            Arguments.of("VLC_IsPlaying", (IntSupplier) () -> Morvant.VLC_IsPlaying(OBJ), "VLC_IsPlaying 7", 101),
            Arguments.of("VLC_Play", (IntSupplier) () -> Morvant.VLC_Play(OBJ), "VLC_Play 7", 102),
            Arguments.of("VLC_Stop", (IntSupplier) () -> Morvant.VLC_Stop(OBJ), "VLC_Stop 7", 103),
            Arguments.of("VLC_Pause", (IntSupplier) () -> Morvant.VLC_Pause(OBJ), "VLC_Pause 7", 104),
            Arguments.of("VLC_PlaylistClear", (IntSupplier) () -> Morvant.VLC_PlaylistClear(OBJ), "VLC_PlaylistClear 7", 105),
            Arguments.of("VLC_PlaylistNext", (IntSupplier) () -> Morvant.VLC_PlaylistNext(OBJ), "VLC_PlaylistNext 7", 106),
            Arguments.of("VLC_PlaylistPrev", (IntSupplier) () -> Morvant.VLC_PlaylistPrev(OBJ), "VLC_PlaylistPrev 7", 107),
            Arguments.of("VLC_PlaylistNumberOfItems", (IntSupplier) () -> Morvant.VLC_PlaylistNumberOfItems(OBJ), "VLC_PlaylistNumberOfItems 7", 108),
            Arguments.of("VLC_PlaylistIndex", (IntSupplier) () -> Morvant.VLC_PlaylistIndex(OBJ), "VLC_PlaylistIndex 7", 109),
            Arguments.of("VLC_VolumeGet", (IntSupplier) () -> Morvant.VLC_VolumeGet(OBJ), "VLC_VolumeGet 7", 110),
            Arguments.of("VLC_VolumeSet", (IntSupplier) () -> Morvant.VLC_VolumeSet(OBJ, -5), "VLC_VolumeSet 7 -5", 111),
            Arguments.of("VLC_VolumeMute", (IntSupplier) () -> Morvant.VLC_VolumeMute(OBJ), "VLC_VolumeMute 7", 112),
            Arguments.of("VLC_PositionSet", (IntSupplier) () -> Morvant.VLC_PositionSet(OBJ, Float.floatToRawIntBits(0.25f)), "VLC_PositionSet 7 1048576000", 113),
            Arguments.of("VLC_TimeGet", (IntSupplier) () -> Morvant.VLC_TimeGet(OBJ), "VLC_TimeGet 7", 114),
            Arguments.of("VLC_LengthGet", (IntSupplier) () -> Morvant.VLC_LengthGet(OBJ), "VLC_LengthGet 7", 115),
            Arguments.of("VLC_CleanUp", (IntSupplier) () -> Morvant.VLC_CleanUp(OBJ), "VLC_CleanUp 7", 116),
            Arguments.of("VLC_Destroy", (IntSupplier) () -> Morvant.VLC_Destroy(OBJ), "VLC_Destroy 7", 117));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("natives")
    void forwardsArgumentsAndResult(String entry, IntSupplier call, String line, int result) {
        assertEquals(result, call.getAsInt());
        assertEquals(line + "\n", log());
    }

    @Test
    void engineResultsPassUnchanged() {
        for (int value : new int[] {-1, 0, Integer.MIN_VALUE, Integer.MAX_VALUE}) {
            EngineProbe.setResult(ENGINE, "VLC_TimeGet", value);
            assertEquals(value, Morvant.VLC_TimeGet(OBJ));
        }
    }
}
