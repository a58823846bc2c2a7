// Engine objects: the numbers that VLC_Create hands out, each with its own lock, and the libvlc
// engine that VLC_Init starts for it.
//
// Any thread may call any entry point. Each object's mutex is held for the whole of an entry
// point's work on it, so the calls on one object run one at a time while calls on different
// objects run in parallel. Every string the adapter keeps is its own copy: it never holds on to
// a caller's pointer after an entry point returns.
#ifndef MORVANT_ADAPTER_INSTANCE_H
#define MORVANT_ADAPTER_INSTANCE_H

#include "error_codes.h"
#include "vlc_handles.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define MORVANT_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace morvant::adapter {

constexpr std::size_t MaxInstances = 64;
constexpr int StateWaitMs = 2000;  // bound for waiting on a playback state change
constexpr int ParseWaitMs = 5000;  // bound for probing a local target in VLC_AddTarget
constexpr int PollMs = 5;

// Everything that lives from VLC_Init to VLC_CleanUp. The handles are declared in the order
// that they are made, so they are released in the reverse order.
struct Engine {
    Engine() = default;
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;
    // Stops the list player before its events are detached and the handles go.
    ~Engine();

    std::vector<std::string> options;  // our copies of the start-up options
    VlcInstancePtr vlc;
    MediaPlayerPtr player;
    MediaListPtr list;
    MediaListPlayerPtr listPlayer;
    EventHook listPlayed;   // sets listDone
    EventHook itemFailed;   // sets failed
    EventHook itemOpening;  // clears the current item's report

    // Settings, kept by the adapter: the dummy audio output of headless runs has no volume
    // control, so the value read back is the one that was set.
    int volume = 100;
    // The audio output has no volume control of its own but its sound is kept (the file
    // output): the adapter applies volume and mute to the decoded sound (player_state.cpp).
    bool softVolume = false;
    bool muted = false;
    bool loop = false;
    bool repeat = false;

    // The window that the next item's video goes into ("video-window", 0: libvlc's own choice),
    // and the one the player was last given (video_window.cpp). The video outputs for a window,
    // and the start-up options' own, which a window of 0 gives back.
    int videoWindow = 0;
    int playerVideoWindow = 0;
    std::string windowVideoOutput;
    std::string startUpVideoOutput;

    // Playback intent: set by Play / Next / Prev / a GO target, cleared by Stop and Clear.
    // Between two items of the playlist the player is briefly "ended"; this flag together with
    // listDone tells that gap from the end of the playlist.
    bool started = false;
    std::atomic<bool> listDone{false};  // written by libvlc's event thread
    // The current item could not be played. libvlc reports that with an event only: the
    // player's state moves on to "ended" at once, and the list player stays on the item.
    // Cleared when an item is played again, by Stop and by Clear.
    // Written by libvlc's event thread, and by the end check (CheckEnded) of a state read.
    mutable std::atomic<bool> failed{false};

    // The current item's report, from libvlc's events and log (written by its threads; cleared
    // when an item opens): why it failed (the magnitude of an Error code, 0 when none is
    // known), the HTTP status its stream got, the socket error (errno) that ended its
    // connection, and which outputs (OutputAudio, OutputVideo) could not start.
    mutable std::atomic<int> itemError{0};
    mutable std::atomic<bool> endChecked{false};  // the current item's end had its check
    std::atomic<int> httpStatus{0};
    std::atomic<int> socketError{0};
    std::atomic<int> outputError{0};
    int logVerbosity = 0;  // what the log callback prints (LogVerbosity)
};

struct Instance {
    explicit Instance(int objectNumber) : number(objectNumber) {}
    const int number;
    std::mutex mutex;
    bool dead = false;               // destroyed; only ever set with mutex held
    std::unique_ptr<Engine> engine;  // null until VLC_Init and after VLC_CleanUp
};

// A new object in a free slot: its number, or ErrorTableFull.
int CreateInstance();
std::shared_ptr<Instance> FindInstance(int object);
// Takes the object out of the table (null when there is none): its number is never used again.
std::shared_ptr<Instance> RemoveInstance(int object);

// Runs work(instance) with the instance's mutex held. Exceptions never leave an entry point.
template <class Work>
int WithInstance(int object, Work &&work) {
    try {
        std::shared_ptr<Instance> instance = FindInstance(object);
        if (!instance) return ErrorNoObject;
        std::lock_guard<std::mutex> lock(instance->mutex);
        if (instance->dead) return ErrorNoObject;
        return work(*instance);
    } catch (...) {
        return ErrorEngine;
    }
}

// Runs work(engine) on an initialised object; ErrorState when VLC_Init has not been done.
template <class Work>
int WithEngine(int object, Work &&work) {
    return WithInstance(object, [&](Instance &instance) {
        if (!instance.engine) return ErrorState;
        return work(*instance.engine);
    });
}

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_INSTANCE_H
