package org.tessaline.morvant.e2e;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;
import org.tessaline.morvant.e2e.TestMedia.Format;

/** "video-width" and "video-height": the current item's picture, before and while it plays. */
@Tag("decoded")
class PictureSizeTest {
    int object;

    @AfterEach
    void release() {
        if (object > 0) Fixtures.release(object);
    }

    @ParameterizedTest
    @CsvSource({"MP4, 160, 120", "WAV, 0, 0", "VORBIS, 0, 0"})
    void sizeOfTheCurrentItem(Format format, int width, int height) {
        object = Fixtures.newEngine();
        assertEquals(0, Fixtures.add(object, TestMedia.file(format)));
        assertEquals(width, Morvant.VLC_VariableGet(object, "video-width"), "probed, before playing");
        assertEquals(height, Morvant.VLC_VariableGet(object, "video-height"), "probed, before playing");
        assertEquals(0, Morvant.VLC_Play(object));
        Fixtures.awaitPlaying(object);
        assertEquals(width, Morvant.VLC_VariableGet(object, "video-width"), "playing");
        assertEquals(height, Morvant.VLC_VariableGet(object, "video-height"), "playing");
    }
}
