/*
 * Turns requests on one engine into libvlc calls, and libvlc's answers into values that callers
 * can use. Play, pause and list changes go through the list player, while seeking, time, length
 * and sound go to the media player that it drives. Reads start from PlayerState, so a failed item
 * shows as an error and not as ended. Seeks first pass WaitControllable. Settings are stored in
 * the Engine and then pushed by the Apply functions, which can therefore be run again at any time.
 */
#include "player_state.h"

#include "soft_volume.h"
#include "video_window.h"

namespace morvant::adapter {

int ListCount(const Engine &engine) {
    libvlc_media_list_lock(engine.list.get());
    int count = libvlc_media_list_count(engine.list.get());
    libvlc_media_list_unlock(engine.list.get());
    return count;
}

// Asks the player for its media and looks it up in the list. Media that is no longer in the list
// gives -1 there, which becomes 0 if the list has items.
int CurrentIndex(const Engine &engine) {
    int index = -1;
    MediaPtr media(libvlc_media_player_get_media(engine.player.get()));
    libvlc_media_list_lock(engine.list.get());
    if (media) index = libvlc_media_list_index_of_item(engine.list.get(), media.get());
    if (index < 0 && libvlc_media_list_count(engine.list.get()) > 0) index = 0;
    libvlc_media_list_unlock(engine.list.get());
    return index;
}

MediaPtr CurrentMedia(const Engine &engine) {
    // CurrentIndex takes and releases the list lock itself, so it has to run before the lock
    // below. The object's mutex keeps the index valid in between.
    int index = CurrentIndex(engine);
    if (index < 0) return nullptr;
    libvlc_media_list_lock(engine.list.get());
    MediaPtr media(libvlc_media_list_item_at_index(engine.list.get(), index));
    libvlc_media_list_unlock(engine.list.get());
    return media;
}

int CurrentIndexOrNoItem(const Engine &engine) {
    int index = CurrentIndex(engine);
    return index < 0 ? ErrorNoItem : index;
}

bool WaitControllable(const Engine &engine) {
    auto controllable = [&] {
        libvlc_state_t state = PlayerState(engine);
        return state == libvlc_Playing || state == libvlc_Paused;
    };
    // The wait ends early in two ways: the item plays or is paused and can seek or pause, or the
    // player is in a state such as stopped, ended or error. The second is no success, so
    // controllable() looks at the state again. An item that can do neither uses up StateWaitMs and
    // gives false.
    return WaitFor(
               [&] {
                   libvlc_state_t state = PlayerState(engine);
                   if (state == libvlc_Playing || state == libvlc_Paused)
                       return libvlc_media_player_is_seekable(engine.player.get()) != 0 ||
                              libvlc_media_player_can_pause(engine.player.get()) != 0;
                   return state != libvlc_Opening && state != libvlc_Buffering;
               },
               StateWaitMs) &&
           controllable();
}

void ApplyPlaybackMode(Engine &engine) {
    // Repeat wins when both flags are set.
    libvlc_playback_mode_t mode = engine.repeat ? libvlc_playback_mode_repeat
                                  : engine.loop ? libvlc_playback_mode_loop
                                                : libvlc_playback_mode_default;
    libvlc_media_list_player_set_playback_mode(engine.listPlayer.get(), mode);
}

namespace {

// Sets the equalizer to the engine's volume and mute. It has to be in place before the output
// first starts (VLC_Init does it): switching the equalizer on later restarts the output, which
// starts the file again.
void ApplySoftVolume(Engine &engine) {
    EqualizerPtr equalizer(libvlc_audio_equalizer_new());
    if (!equalizer) return;
    EqualizerSetting setting = SoftVolumeEqualizer(engine.volume, engine.muted);
    libvlc_audio_equalizer_set_preamp(equalizer.get(), setting.preampDb);
    // A new equalizer has its bands at zero, so they need setting only when the preamp is not
    // enough.
    if (setting.bandsDown) {
        for (unsigned band = 0; band < libvlc_audio_equalizer_get_band_count(); ++band)
            libvlc_audio_equalizer_set_amp_at_index(equalizer.get(), EqualizerFloorDb, band);
    }
    // libvlc copies the settings and keeps no reference, so the equalizer may be released on
    // return.
    libvlc_media_player_set_equalizer(engine.player.get(), equalizer.get());
}

}  // namespace

void ApplyAudio(Engine &engine) {
    if (engine.softVolume) {
        ApplySoftVolume(engine);
        return;
    }
    // Fails harmlessly on outputs without a volume control (the dummy output).
    libvlc_audio_set_volume(engine.player.get(), engine.volume);
    libvlc_audio_set_mute(engine.player.get(), engine.muted ? 1 : 0);
}

int PlayIndex(Engine &engine, int index) {
    // The list player's own result is not a reliable failure report, so it is not looked at; a
    // failure to start shows in the player's state.
    engine.listDone.store(false);
    // Both flags are cleared before the play call: libvlc's thread may set them as soon as the
    // item starts, and clearing them later could wipe out a new failure.
    engine.failed.store(false);
    engine.started = true;
    ApplyVideoWindow(engine);
    libvlc_media_list_player_play_item_at_index(engine.listPlayer.get(), index);
    return ResultOk;
}

int ClearPlaylist(Engine &engine) {
    libvlc_media_list_player_stop(engine.listPlayer.get());
    engine.started = false;
    engine.listDone.store(false);
    engine.failed.store(false);
    // If this fails, the old list stays in place, with playback already stopped.
    MediaListPtr fresh(libvlc_media_list_new(engine.vlc.get()));
    if (!fresh) return ErrorEngine;
    // The list player gets the new list before engine.list lets go of the old one.
    libvlc_media_list_player_set_media_list(engine.listPlayer.get(), fresh.get());
    engine.list = std::move(fresh);
    libvlc_media_player_set_media(engine.player.get(), nullptr);
    return ResultOk;
}

int PlayOrResume(Engine &engine) {
    libvlc_state_t state = PlayerState(engine);
    if (state == libvlc_Paused) {
        libvlc_media_list_player_set_pause(engine.listPlayer.get(), 0);
        engine.started = true;
        // Resuming takes effect asynchronously. The wait lets a following state read see it, but
        // running out of time is not reported.
        WaitFor([&] { return PlayerState(engine) != libvlc_Paused; }, StateWaitMs);
        return ResultOk;
    }
    if (IsActive(state)) return ResultOk;
    int index = CurrentIndex(engine);
    if (index < 0) return ErrorNoItem;
    if (engine.listDone.load()) index = 0;  // after the end of the playlist: from the top
    return PlayIndex(engine, index);
}

int64_t TimeMs(const Engine &engine) {
    if (!IsActiveOrPaused(PlayerState(engine))) return 0;
    libvlc_time_t time = libvlc_media_player_get_time(engine.player.get());
    return time > 0 ? time : 0;
}

int64_t LengthMs(const Engine &engine) {
    if (IsActiveOrPaused(PlayerState(engine))) {
        libvlc_time_t length = libvlc_media_player_get_length(engine.player.get());
        if (length > 0) return length;
    }
    // Without a length from the player, the media's own duration is used, which libvlc gives as -1
    // when unknown.
    MediaPtr media = CurrentMedia(engine);
    if (!media) return ErrorNoItem;
    libvlc_time_t duration = libvlc_media_get_duration(media.get());
    return duration > 0 ? duration : 0;
}

int LengthSeconds(const Engine &engine) {
    int64_t ms = LengthMs(engine);
    // Error codes pass through undivided: ErrorNoItem (-9) / 1000 would be 0, which means an
    // unknown length. A length of 59999 ms gives 59.
    return ms < 0 ? static_cast<int>(ms) : ClampInt(ms / 1000);
}

float Position(const Engine &engine) {
    float position = IsActiveOrPaused(PlayerState(engine))
                         ? libvlc_media_player_get_position(engine.player.get())
                         : 0.0f;
    // Written as a negation so that NaN becomes 0 too, like libvlc's -1 for no position.
    if (!(position >= 0.0f)) position = 0.0f;
    if (position > 1.0f) position = 1.0f;
    return position;
}

int SetTimeMs(Engine &engine, int64_t ms) {
    if (ms < 0) return ErrorInvalid;
    // The argument is checked first, since this call can block for up to StateWaitMs.
    if (!WaitControllable(engine)) return ErrorNoItem;
    if (!libvlc_media_player_is_seekable(engine.player.get())) return ErrorEngine;
    libvlc_media_player_set_time(engine.player.get(), ms);
    return ResultOk;
}

int SetPosition(Engine &engine, float position) {
    if (!(position >= 0.0f && position <= 1.0f)) return ErrorInvalid;  // NaN fails too
    if (!WaitControllable(engine)) return ErrorNoItem;
    if (!libvlc_media_player_is_seekable(engine.player.get())) return ErrorEngine;
    libvlc_media_player_set_position(engine.player.get(), position);
    return ResultOk;
}

int SetVolume(Engine &engine, int volume) {
    if (volume < 0 || volume > 100) return ErrorInvalid;
    // Stored first because ApplyAudio reads it from the engine.
    engine.volume = volume;
    ApplyAudio(engine);
    return ResultOk;
}

int SetMuted(Engine &engine, int muted) {
    if (muted != 0 && muted != 1) return ErrorInvalid;
    engine.muted = muted == 1;
    ApplyAudio(engine);
    return ResultOk;
}

}  // namespace morvant::adapter
