// VLC_AddTarget and the playlist entry points.
#include "engine_events.h"
#include "modified_utf8.h"
#include "player_state.h"

#include <morvant/engine.h>

#include <unistd.h>

namespace morvant::adapter {
namespace {

// VLC_AddTarget's mode bits (the legacy playlist flags); other bits are ignored.
constexpr int ModeInsert = 0x01;   // insert at `position`
constexpr int ModeReplace = 0x02;  // clear the playlist first
constexpr int ModeAppend = 0x04;   // append (the default when neither insert nor append)
constexpr int ModeGo = 0x08;       // start playing the new item at once

bool IsMrl(const std::string &target) {
    std::size_t colon = target.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = target[i];
        bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!schemeChar) return false;
    }
    return true;
}

// Probes a local file (bounded), so that a file with nothing to play is refused when it is
// added rather than "played" in no time, and so that its length is known at once.
bool ProbedPlayable(libvlc_media_t *media) {
    if (libvlc_media_parse_with_options(media, libvlc_media_parse_local, ParseWaitMs) == 0)
        WaitFor([&] { return libvlc_media_get_parsed_status(media) != 0; }, ParseWaitMs + 500);
    // A probe that did not end (out of time on a machine under load, not started, or skipped by
    // libvlc) tells nothing about the file: it is taken, and the check at its end (CheckEnded)
    // still fails one with nothing to play.
    libvlc_media_parsed_status_t status = libvlc_media_get_parsed_status(media);
    if (status != libvlc_media_parsed_status_done && status != libvlc_media_parsed_status_failed)
        return true;
    return HasPlayableTrack(media);
}

// The target's media options in UTF-8, null slots skipped; false when one holds U+0000.
bool MediaOptions(const char **options, int optionCount, std::vector<std::string> &out) {
    for (int i = 0; i < optionCount; ++i) {
        if (!options[i]) continue;
        std::string option;
        if (!ModifiedUtf8ToUtf8(options[i], option)) return false;
        if (!option.empty()) out.push_back(std::move(option));
    }
    return true;
}

int AddTarget(Engine &engine, const char *target, const char **options, int optionCount, int mode,
              int position) {
    if (!target || optionCount < 0 || (optionCount > 0 && !options)) return ErrorInvalid;
    std::string where;
    if (!ModifiedUtf8ToUtf8(target, where) || where.empty()) return ErrorInvalid;
    std::vector<std::string> mediaOptions;
    if (!MediaOptions(options, optionCount, mediaOptions)) return ErrorInvalid;

    bool local = !IsMrl(where);
    if (local && access(where.c_str(), R_OK) != 0) return ErrorNotFound;
    MediaPtr media(local ? libvlc_media_new_path(engine.vlc.get(), where.c_str())
                         : libvlc_media_new_location(engine.vlc.get(), where.c_str()));
    if (!media) return ErrorEngine;
    for (const std::string &option : mediaOptions)
        libvlc_media_add_option(media.get(), option.c_str());
    if (local && !ProbedPlayable(media.get())) return ErrorNotPlayable;

    if (mode & ModeReplace) {
        int cleared = ClearPlaylist(engine);
        if (cleared != ResultOk) return cleared;
    }
    libvlc_media_list_lock(engine.list.get());
    int count = libvlc_media_list_count(engine.list.get());
    int index = count;
    if ((mode & ModeInsert) && !(mode & ModeAppend) && position >= 0 && position < count)
        index = position;
    int added = index == count
                    ? libvlc_media_list_add_media(engine.list.get(), media.get())
                    : libvlc_media_list_insert_media(engine.list.get(), media.get(), index);
    libvlc_media_list_unlock(engine.list.get());
    media.reset();  // the list holds its own reference
    if (added != 0) return ErrorEngine;
    if (mode & ModeGo) {
        int played = PlayIndex(engine, index);
        if (played != ResultOk) return played;
    }
    return index;
}

// Moves `step` items on (+1 next, -1 previous) and plays that item; ErrorNoItem past either end
// unless "loop" is set, and the current item stays as it was.
int Step(Engine &engine, int step) {
    int index = CurrentIndex(engine);
    if (index < 0) return ErrorNoItem;
    int count = ListCount(engine);
    int to = index + step;
    if (to < 0 || to >= count) {
        if (!engine.loop) return ErrorNoItem;
        to = to < 0 ? count - 1 : 0;
    }
    return PlayIndex(engine, to);
}

}  // namespace
}  // namespace morvant::adapter

using namespace morvant::adapter;

// target: a local file path or an MRL ("scheme://..."); a local file must exist and hold audio
// or video. Returns the index at which the item now sits.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_AddTarget(int object, const char *target,
                                                            const char **options, int optionCount,
                                                            int mode, int position) {
    return WithEngine(object, [&](Engine &engine) {
        return AddTarget(engine, target, options, optionCount, mode, position);
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistClear(int object) {
    return WithEngine(object, [](Engine &engine) { return ClearPlaylist(engine); });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistNext(int object) {
    return WithEngine(object, [](Engine &engine) { return Step(engine, +1); });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistPrev(int object) {
    return WithEngine(object, [](Engine &engine) { return Step(engine, -1); });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistNumberOfItems(int object) {
    return WithEngine(object, [](Engine &engine) { return ListCount(engine); });
}

// 0-based index of the current item (the first item before anything played); ErrorNoItem when
// the playlist is empty.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistIndex(int object) {
    return WithEngine(object, [](Engine &engine) { return CurrentIndexOrNoItem(engine); });
}
