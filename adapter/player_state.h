// The player's state as the entry points and the variables read it, and the playback operations
// that both share. Every function here runs with the object's mutex held.
#ifndef MORVANT_ADAPTER_PLAYER_STATE_H
#define MORVANT_ADAPTER_PLAYER_STATE_H

#include "engine_events.h"
#include "instance.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace morvant::adapter {

inline bool IsActive(libvlc_state_t state) {
    return state == libvlc_Opening || state == libvlc_Buffering || state == libvlc_Playing;
}

inline bool IsActiveOrPaused(libvlc_state_t state) {
    return IsActive(state) || state == libvlc_Paused;
}

// The player's state, "error" while the current item has failed (Engine::failed).
inline libvlc_state_t PlayerState(const Engine &engine) {
    libvlc_state_t state = libvlc_media_player_get_state(engine.player.get());
    if (state == libvlc_Ended) CheckEnded(engine);
    if (engine.failed.load() && !IsActiveOrPaused(state)) return libvlc_Error;
    return state;
}

// Polls until holds() is true or timeoutMs passes; returns holds()'s last answer.
template <class Predicate>
bool WaitFor(Predicate &&holds, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (holds()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return holds();
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
}

inline int32_t FloatBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline float FloatFromBits(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline int ClampInt(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

int ListCount(const Engine &engine);
// The current item: the one the player holds when it is in the playlist, otherwise the first
// item (the one VLC_Play starts with); -1 when the playlist is empty.
int CurrentIndex(const Engine &engine);
// The current item's media; null when the playlist is empty.
MediaPtr CurrentMedia(const Engine &engine);
// The current item's index, or ErrorNoItem when the playlist is empty.
int CurrentIndexOrNoItem(const Engine &engine);
// The player's input is open and takes pause and seek requests; waits (bounded) while it opens.
bool WaitControllable(const Engine &engine);

void ApplyPlaybackMode(Engine &engine);
void ApplyAudio(Engine &engine);
// Plays item `index`, which the caller has checked to be in the playlist.
int PlayIndex(Engine &engine, int index);
// Replaces the playlist by an empty one (the list player then has no current item).
int ClearPlaylist(Engine &engine);
// Resumes when paused; otherwise plays the current item, from the top after the playlist's end.
int PlayOrResume(Engine &engine);

int64_t TimeMs(const Engine &engine);
// The current item's length in ms, 0 when unknown, ErrorNoItem when the playlist is empty.
int64_t LengthMs(const Engine &engine);
// The same in whole seconds, rounded down.
int LengthSeconds(const Engine &engine);
// The player's position, 0.0 to 1.0 (0.0 while nothing plays or is paused).
float Position(const Engine &engine);

int SetTimeMs(Engine &engine, int64_t ms);
int SetPosition(Engine &engine, float position);
int SetVolume(Engine &engine, int volume);
int SetMuted(Engine &engine, int muted);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_PLAYER_STATE_H
