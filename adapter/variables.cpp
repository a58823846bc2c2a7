// VLC_VariableSet and VLC_VariableGet over the table of variables.
//
// Every variable holds an int (adapter/README.md lists them). VLC_VariableGet stores the value on
// success and the negative error code on failure, since libmorvant hands Java the stored value
// only; no variable has a negative value. A string value (VLC_VariableSetString) is refused with
// ErrorInvalid on 64-bit platforms, where it shows as nonzero bytes 4 to 7 (an int value has them
// zero).
#include "engine_value.h"
#include "player_state.h"
#include "video_window.h"

#include <morvant/engine.h>

#include <cmath>

namespace morvant::adapter {
namespace {

using Getter = int (*)(Engine &);
using Setter = int (*)(Engine &, int);

struct Variable {
    const char *name;
    Getter get;
    Setter set;  // nullptr: read-only
};

int SetFlag(bool &flag, Engine &engine, int value) {
    if (value != 0 && value != 1) return ErrorInvalid;
    flag = value == 1;
    ApplyPlaybackMode(engine);
    return ResultOk;
}

int SetRate(Engine &engine, int percent) {
    if (percent < 25 || percent > 400) return ErrorInvalid;
    float rate = static_cast<float>(percent) / 100.0f;
    return libvlc_media_player_set_rate(engine.player.get(), rate) == 0 ? ResultOk : ErrorEngine;
}

int SetPlaylistIndex(Engine &engine, int index) {
    if (index < 0 || index >= ListCount(engine)) return ErrorNoItem;
    return PlayIndex(engine, index);
}

// Why the current item failed, as the magnitude of an Error code: 0 while it has not failed,
// ErrorEngine's when the engine gave no reason.
int ItemError(Engine &engine) {
    if (PlayerState(engine) != libvlc_Error) return 0;
    int error = engine.itemError.load();
    return error != 0 ? error : -ErrorEngine;
}

const Variable Variables[] = {
    {"volume", [](Engine &engine) { return engine.volume; }, SetVolume},
    {"mute", [](Engine &engine) { return engine.muted ? 1 : 0; }, SetMuted},
    {"time", [](Engine &engine) { return ClampInt(TimeMs(engine) / 1000); },
     [](Engine &engine, int v) { return SetTimeMs(engine, int64_t{v} * 1000); }},
    {"time-ms", [](Engine &engine) { return ClampInt(TimeMs(engine)); },
     [](Engine &engine, int v) { return SetTimeMs(engine, v); }},
    {"length", [](Engine &engine) { return LengthSeconds(engine); }, nullptr},
    {"length-ms",
     [](Engine &engine) {
         int64_t ms = LengthMs(engine);
         return ms < 0 ? static_cast<int>(ms) : ClampInt(ms);
     },
     nullptr},
    {"position", [](Engine &engine) { return static_cast<int>(FloatBits(Position(engine))); },
     [](Engine &engine, int v) { return SetPosition(engine, FloatFromBits(v)); }},
    {"rate",
     [](Engine &engine) {
         return static_cast<int>(
             std::lround(libvlc_media_player_get_rate(engine.player.get()) * 100.0f));
     },
     SetRate},
    {"state", [](Engine &engine) { return static_cast<int>(PlayerState(engine)); }, nullptr},
    {"playlist-count", [](Engine &engine) { return ListCount(engine); }, nullptr},
    {"playlist-index", [](Engine &engine) { return CurrentIndexOrNoItem(engine); },
     SetPlaylistIndex},
    {"loop", [](Engine &engine) { return engine.loop ? 1 : 0; },
     [](Engine &engine, int v) { return SetFlag(engine.loop, engine, v); }},
    {"repeat", [](Engine &engine) { return engine.repeat ? 1 : 0; },
     [](Engine &engine, int v) { return SetFlag(engine.repeat, engine, v); }},
    {"item-error", ItemError, nullptr},
    {"http-status", [](Engine &engine) { return engine.httpStatus.load(); }, nullptr},
    {"socket-error", [](Engine &engine) { return engine.socketError.load(); }, nullptr},
    {"output-error", [](Engine &engine) { return engine.outputError.load(); }, nullptr},
    {"video-window", [](Engine &engine) { return engine.videoWindow; }, SetVideoWindow},
    {"video-width", [](Engine &engine) { return VideoSize(engine, true); }, nullptr},
    {"video-height", [](Engine &engine) { return VideoSize(engine, false); }, nullptr},
};

const Variable *FindVariable(const char *name) {
    for (const Variable &variable : Variables)
        if (std::strcmp(variable.name, name) == 0) return &variable;
    return nullptr;
}

}  // namespace
}  // namespace morvant::adapter

using namespace morvant::adapter;

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VariableSet(int object, const char *name,
                                                              MorvantEngineValue value) {
    return WithEngine(object, [&](Engine &engine) {
        if (!name) return ErrorInvalid;
        const Variable *variable = FindVariable(name);
        if (!variable) return ErrorUnknownVariable;
        if (!variable->set) return ErrorReadOnly;
        if (sizeof(void *) == 8 && !HoldsAnIntAlone(value)) return ErrorInvalid;
        return variable->set(engine, value.intValue);
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VariableGet(int object, const char *name,
                                                              MorvantEngineValue *value) {
    int result = WithEngine(object, [&](Engine &engine) {
        if (!name) return ErrorInvalid;
        const Variable *variable = FindVariable(name);
        if (!variable) return ErrorUnknownVariable;
        return variable->get(engine);
    });
    if (value) {
        value->wideValue = 0;
        value->intValue = result;
    }
    return result < 0 ? result : ResultOk;
}
