/*
 * Connects libvlc's event managers and log to an Engine and turns what arrives into values in its
 * atomics. Each callback gets the Engine back from the opaque pointer given at registration and
 * takes no lock on the object. An item's opening wipes the previous report, logged errors then
 * fill it, and the check at the item's end may add that there was nothing to play. VLC_Init
 * attaches the log first and the events once the players exist.
 */
#include "engine_events.h"

#include "engine_log.h"

#include <dlfcn.h>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace morvant::adapter {
namespace {

// OnLog passes libvlc's level straight to LogShown and compares it with LogError, so the two sets
// of numbers have to agree.
static_assert(LogDebug == LIBVLC_DEBUG && LogNotice == LIBVLC_NOTICE &&
                  LogWarning == LIBVLC_WARNING && LogError == LIBVLC_ERROR,
              "libvlc's log levels");

// A codec that the demuxer could not name (a text file read as a teletype stream, ...).
constexpr uint32_t UndefinedCodec = 'u' | 'n' << 8 | 'd' << 16 | 'f' << 24;

Engine &Of(void *opaque) {
    return *static_cast<Engine *>(opaque);
}

void OnListPlayed(const libvlc_event_t *, void *opaque) {
    Of(opaque).listDone.store(true);
}

void OnItemFailed(const libvlc_event_t *, void *opaque) {
    Of(opaque).failed.store(true);
}

// Resetting endChecked lets CheckEnded run again for the new item. The failed flag is left alone
// here: PlayIndex, Stop and Clear reset it.
void OnItemOpening(const libvlc_event_t *, void *opaque) {
    Engine &engine = Of(opaque);
    engine.itemError.store(0);
    engine.httpStatus.store(0);
    engine.socketError.store(0);
    engine.outputError.store(0);
    engine.endChecked.store(false);
}

const char *LevelName(int level) {
    return level >= LogError ? "error" : level >= LogWarning ? "warning" : "debug";
}

void OnLog(void *opaque, int level, const libvlc_log_t *context, const char *format, va_list args) {
    Engine &engine = Of(opaque);
    bool shown = LogShown(level, engine.logVerbosity);
    // Errors go on even when they are not printed, because the report is read from them: at
    // verbosity -1 an "HTTP 404 error" still sets httpStatus.
    if (level < LogError && !shown) return;
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    const char *objectType = nullptr;
    const char *header = nullptr;
    uintptr_t id = 0;
    libvlc_log_get_object(context, &objectType, &header, &id);
    if (level >= LogError) {
        LogFinding finding = ReadLogError(objectType, message);
        if (finding.kind == LogFinding::HttpStatus) engine.httpStatus.store(finding.value);
        if (finding.kind == LogFinding::SocketError) engine.socketError.store(finding.value);
        // Bits add up, so an item that loses both audio (1) and video (2) reports 3; the two codes
        // above keep the latest value instead.
        if (finding.kind == LogFinding::OutputFailed) engine.outputError.fetch_or(finding.value);
    }
    if (!shown) return;
    const char *module = nullptr;
    const char *file = nullptr;
    unsigned line = 0;
    libvlc_log_get_context(context, &module, &file, &line);
    std::fprintf(stderr, "[%s] %s %s: %s\n", module ? module : "?", objectType ? objectType : "?",
                 LevelName(level), message);
}

void SilentAudioLibrary(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

bool AttachEngineEvents(Engine &engine) {
    libvlc_event_manager_t *listEvents =
        libvlc_media_list_player_event_manager(engine.listPlayer.get());
    libvlc_event_manager_t *playerEvents = libvlc_media_player_event_manager(engine.player.get());
    if (!engine.listPlayed.Attach(listEvents, libvlc_MediaListPlayerPlayed, OnListPlayed,
                                  &engine) ||
        !engine.itemFailed.Attach(playerEvents, libvlc_MediaPlayerEncounteredError, OnItemFailed,
                                  &engine) ||
        !engine.itemOpening.Attach(playerEvents, libvlc_MediaPlayerOpening, OnItemOpening, &engine))
        return false;
    return true;
}

void AttachEngineLog(Engine &engine) {
    libvlc_log_set(engine.vlc.get(), OnLog, &engine);
}

void DetachEngineLog(Engine &engine) {
    // The Engine destructor also runs when libvlc_new failed, and then there is no instance to
    // unset the log on.
    if (engine.vlc) libvlc_log_unset(engine.vlc.get());
}

// An item that ended without a playable track (a text file from an HTTP server, which the
// engine reads as a teletype stream) failed, as the same file from disk is refused.
void CheckEnded(const Engine &engine) {
    // The exchange lets one call per opening through, even if several reads see the ended player.
    // Testing failed first leaves the check unspent for an item already known to have failed.
    if (engine.failed.load() || engine.endChecked.exchange(true)) return;
    MediaPtr media(libvlc_media_player_get_media(engine.player.get()));
    if (!media || HasPlayableTrack(media.get())) return;
    // The reason is stored before the flag, so a thread that sees failed also finds it. The report
    // holds magnitudes: ErrorNotPlayable is -11, so 11 is stored.
    engine.itemError.store(-ErrorNotPlayable);
    engine.failed.store(true);
}

bool HasPlayableTrack(libvlc_media_t *media) {
    libvlc_media_track_t **tracks = nullptr;
    unsigned count = libvlc_media_tracks_get(media, &tracks);
    bool playable = false;
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t *track = tracks[i];
        if ((track->i_type == libvlc_track_audio || track->i_type == libvlc_track_video) &&
            track->i_codec != 0 && track->i_codec != UndefinedCodec)
            playable = true;
    }
    if (count > 0) libvlc_media_tracks_release(tracks, count);
    return playable;
}

void QuietAudioLibrary(bool quiet) {
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    // Loaded for good when quieting (the handler has to stay in place); otherwise only looked
    // for, since a library that is not loaded has no handler to put back.
    void *library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | (quiet ? 0 : RTLD_NOLOAD));
    if (!library) return;
    auto setHandler =
        reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler"));
    // Looked up by name at run time, so a missing library or symbol merely leaves the error output
    // as it was.
    if (setHandler) setHandler(quiet ? SilentAudioLibrary : nullptr);
    if (!quiet) dlclose(library);  // the reference that RTLD_NOLOAD added
}

}  // namespace morvant::adapter
