// The playback entry points: play, pause, stop, volume, position, time and length.
#include "player_state.h"

#include <morvant/engine.h>

using namespace morvant::adapter;

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Play(int object) {
    return WithEngine(object, [](Engine &engine) { return PlayOrResume(engine); });
}

// Pauses; pausing a paused player changes nothing. VLC_Play resumes.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Pause(int object) {
    return WithEngine(object, [](Engine &engine) {
        if (PlayerState(engine) == libvlc_Paused) return ResultOk;
        if (!WaitControllable(engine)) return ErrorNoItem;
        libvlc_media_list_player_set_pause(engine.listPlayer.get(), 1);
        WaitFor([&] { return PlayerState(engine) == libvlc_Paused; }, StateWaitMs);
        return ResultOk;
    });
}

// Stops and returns once the player has stopped; the current item stays current.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Stop(int object) {
    return WithEngine(object, [](Engine &engine) {
        engine.started = false;
        libvlc_media_list_player_stop(engine.listPlayer.get());
        engine.failed.store(false);
        return ResultOk;
    });
}

// 1 while the playlist plays (also while an item opens, and in the gap between two items), 0
// when paused, stopped, failed (the list player does not move on from a failed item) or at
// the end of the playlist.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_IsPlaying(int object) {
    return WithEngine(object, [](Engine &engine) {
        libvlc_state_t state = PlayerState(engine);
        if (IsActive(state)) return 1;
        if (state == libvlc_Paused || state == libvlc_Error) return 0;
        return engine.started && !engine.listDone.load() ? 1 : 0;
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VolumeGet(int object) {
    return WithEngine(object, [](Engine &engine) { return engine.volume; });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VolumeSet(int object, int volume) {
    return WithEngine(object, [&](Engine &engine) { return SetVolume(engine, volume); });
}

// Toggles mute; returns the new state: 1 muted, 0 not. The volume is kept.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VolumeMute(int object) {
    return WithEngine(object, [](Engine &engine) {
        SetMuted(engine, engine.muted ? 0 : 1);
        return engine.muted ? 1 : 0;
    });
}

// `position` is a float's bit pattern in 0.0..1.0. Seeks the current item, which must be
// playing or paused (ErrorNoItem otherwise); ErrorEngine when it cannot seek.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PositionSet(int object, int position) {
    return WithEngine(object,
                      [&](Engine &engine) { return SetPosition(engine, FloatFromBits(position)); });
}

// Seconds into the current item; 0 when nothing is playing or paused.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_TimeGet(int object) {
    return WithEngine(object, [](Engine &engine) { return ClampInt(TimeMs(engine) / 1000); });
}

// Length of the current item in seconds; 0 when unknown (a stream), ErrorNoItem when the
// playlist is empty.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_LengthGet(int object) {
    return WithEngine(object, [](Engine &engine) { return LengthSeconds(engine); });
}
