// VLC_Create, VLC_Init, VLC_CleanUp and VLC_Destroy: an object's number and its engine.
#include "engine_events.h"
#include "engine_log.h"
#include "instance.h"
#include "player_state.h"
#include "soft_volume.h"
#include "start_up_options.h"
#include "window_output.h"

#include <morvant/engine.h>

namespace morvant::adapter {
namespace {

// The start-up options that reach libvlc: null slots and a program name in slot 0 are skipped.
std::vector<std::string> StartUpOptions(int count, const char **options) {
    std::vector<std::string> copies;
    for (int i = 0; i < count; ++i) {
        const char *option = options[i];
        if (!option) continue;
        if (i == 0 && option[0] != '-') continue;  // a program name
        copies.emplace_back(option);
    }
    return copies;
}

}  // namespace

Engine::~Engine() {
    if (listPlayer) libvlc_media_list_player_stop(listPlayer.get());
    DetachEngineLog(*this);
}

}  // namespace morvant::adapter

using namespace morvant::adapter;

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Create(void) {
    try {
        return CreateInstance();
    } catch (...) {
        return ErrorEngine;
    }
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Init(int object, int count,
                                                       const char **options) {
    return WithInstance(object, [&](Instance &instance) {
        if (instance.engine) return ErrorState;
        if (count < 0 || (count > 0 && !options)) return ErrorInvalid;
        auto engine = std::make_unique<Engine>();
        engine->options = StartUpOptions(count, options);
        engine->softVolume = NeedsSoftVolume(engine->options);
        engine->logVerbosity = LogVerbosity(engine->options);
        engine->windowVideoOutput = WindowVideoOutput(engine->options);
        engine->startUpVideoOutput = LastOptionValue(engine->options, "vout");
        QuietAudioLibrary(engine->logVerbosity < 0);
        std::vector<const char *> argv;
        for (const std::string &option : engine->options) argv.push_back(option.c_str());
        if (engine->softVolume) argv.push_back(SoftVolumeOption);

        engine->vlc.reset(
            libvlc_new(static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data()));
        if (!engine->vlc) return ErrorEngine;
        AttachEngineLog(*engine);
        engine->player.reset(libvlc_media_player_new(engine->vlc.get()));
        engine->list.reset(libvlc_media_list_new(engine->vlc.get()));
        engine->listPlayer.reset(libvlc_media_list_player_new(engine->vlc.get()));
        if (!engine->player || !engine->list || !engine->listPlayer) return ErrorEngine;
        libvlc_media_list_player_set_media_player(engine->listPlayer.get(), engine->player.get());
        libvlc_media_list_player_set_media_list(engine->listPlayer.get(), engine->list.get());
        if (!AttachEngineEvents(*engine)) return ErrorEngine;
        ApplyAudio(*engine);
        ApplyPlaybackMode(*engine);
        instance.engine = std::move(engine);
        return ResultOk;
    });
}

// Stops playback and releases the engine; the object number stays valid and may be initialised
// again. Cleaning up an object that is not initialised does nothing.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_CleanUp(int object) {
    return WithInstance(object, [](Instance &instance) {
        instance.engine.reset();
        return ResultOk;
    });
}

// Cleans up if needed and frees the object number; later calls with it get ErrorNoObject.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Destroy(int object) {
    try {
        std::shared_ptr<Instance> instance = RemoveInstance(object);
        if (!instance) return ErrorNoObject;
        std::lock_guard<std::mutex> lock(instance->mutex);
        instance->engine.reset();
        instance->dead = true;
        return ResultOk;
    } catch (...) {
        return ErrorEngine;
    }
}
