#include "video_window.h"

#include "player_state.h"

#include <dlfcn.h>
#include <cstdint>

namespace morvant::adapter {
namespace {

// libvlc 3 has no call that keeps it from opening a window of its own: given a window that it
// cannot use, libvlc_media_player_set_xwindow falls back to any window provider ("embed-xid,any")
// and to any video output (a text output among them). Its player is a libvlccore object, and
// the provider and the outputs are two of its variables: they are set, after that call, through
// libvlccore's exported variable functions, from the libvlccore that libvlc itself loaded, once
// their types have been checked.
union VariableValue {  // libvlccore's vlc_value_t: 8 bytes, passed by value
    int64_t integer;
    const char *string;
};
static_assert(sizeof(VariableValue) == 8, "vlc_value_t");
constexpr int VariableString = 0x0040;
constexpr int VariableTypeMask = 0x00ff;

struct CoreVariables {
    int (*type)(void *object, const char *name) = nullptr;
    int (*set)(void *object, const char *name, int type, VariableValue value) = nullptr;
};

const CoreVariables &Core() {
    static const CoreVariables core = [] {
        CoreVariables found;
        // Kept loaded: libvlc holds it for the process's life anyway.
        void *library = dlopen("libvlccore.so.9", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!library) return found;
        found.type = reinterpret_cast<decltype(found.type)>(dlsym(library, "var_Type"));
        found.set = reinterpret_cast<decltype(found.set)>(dlsym(library, "var_SetChecked"));
        return found;
    }();
    return core;
}

bool IsStringVariable(libvlc_media_player_t *player, const char *name) {
    const CoreVariables &core = Core();
    return core.type && core.set && (core.type(player, name) & VariableTypeMask) == VariableString;
}

void SetString(libvlc_media_player_t *player, const char *name, const std::string &value) {
    VariableValue v;
    v.string = value.c_str();  // copied by libvlccore
    Core().set(player, name, VariableString, v);
}

}  // namespace

int SetVideoWindow(Engine &engine, int window) {
    if (window < 0) return ErrorInvalid;
    libvlc_media_player_t *player = engine.player.get();
    if (window != 0 && !(IsStringVariable(player, "window") && IsStringVariable(player, "vout")))
        return ErrorEngine;
    engine.videoWindow = window;
    return ResultOk;
}

void ApplyVideoWindow(Engine &engine) {
    if (engine.videoWindow == engine.playerVideoWindow) return;
    libvlc_media_player_t *player = engine.player.get();
    // libvlc keeps an item's video output, and with it its window, for the next item: end it.
    libvlc_media_player_stop(player);
    auto window = static_cast<uint32_t>(engine.videoWindow);
    libvlc_media_player_set_xwindow(player, window);
    if (window != 0) {
        SetString(player, "window", "embed-xid");
        SetString(player, "vout", engine.windowVideoOutput);
    } else if (IsStringVariable(player, "vout")) {
        SetString(player, "vout", engine.startUpVideoOutput);  // set_xwindow(0) cleared it
    }
    // Keys and clicks over the picture go to the window's owner, not to libvlc.
    libvlc_video_set_key_input(player, window == 0);
    libvlc_video_set_mouse_input(player, window == 0);
    engine.playerVideoWindow = engine.videoWindow;
}

int VideoSize(const Engine &engine, bool width) {
    unsigned w = 0;
    unsigned h = 0;
    if (IsActiveOrPaused(PlayerState(engine)) &&
        libvlc_video_get_size(engine.player.get(), 0, &w, &h) == 0 && w > 0 && h > 0)
        return ClampInt(width ? w : h);
    // Without a video output: the item's first video track as the engine knows it.
    MediaPtr media = CurrentMedia(engine);
    if (!media) return 0;
    libvlc_media_track_t **tracks = nullptr;
    unsigned count = libvlc_media_tracks_get(media.get(), &tracks);
    for (unsigned i = 0; i < count && w == 0; ++i) {
        if (tracks[i]->i_type != libvlc_track_video) continue;
        w = tracks[i]->video->i_width;
        h = tracks[i]->video->i_height;
    }
    if (count > 0) libvlc_media_tracks_release(tracks, count);
    return ClampInt(width ? w : h);
}

}  // namespace morvant::adapter
