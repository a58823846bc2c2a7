/*
 * libmorvant-engine: the engine entry points that libmorvant calls ("VLC_Create",
 * "VLC_Play", ...), implemented on the libvlc 3 API.
 *
 * Every entry point takes the argument list of include/morvant/engine.h and returns a
 * 32-bit int. What the values mean (the same table is in README.md, section
 * "Engine adapter: value meanings"):
 *
 *   Object numbers  VLC_Create returns 1, 2, 3, ...; a number is never handed out
 *                   twice in a process. At most kMaxInstances objects live at once.
 *   Results         0 or a non-negative value on success, a negative error code
 *                   (the kE... constants below) on failure. The adapter never returns
 *                   -1 itself: libmorvant uses -1 for "engine not loaded / entry point
 *                   missing".
 *   Time, length    whole seconds, truncated (VLC_TimeGet, VLC_LengthGet).
 *   Position        VLC_PositionSet takes the bit pattern of a float
 *                   (Float.floatToRawIntBits), 0.0 = start, 1.0 = end.
 *   Volume          0 (silent) to 100 (full, unattenuated).
 *   VLC_Init        start-up options are libvlc command-line options ("--quiet",
 *                   "--aout=dummy", ...). The adapter reads `count` slots of the
 *                   vector (libmorvant passes the Java caller's count unchanged with a
 *                   vector as long as the Java array, and refuses a count beyond
 *                   it); NULL slots are skipped, and slot 0 is skipped when it does
 *                   not start with '-' (a program name, as in a main() argv).
 *   VLC_AddTarget   target: a local file path or an MRL ("scheme://..."); options:
 *                   media options (":start-time=5", "no-audio", ...) applied to that
 *                   item with libvlc_media_add_option; `option_count` slots are read,
 *                   NULL slots skipped. mode: bit flags kModeInsert / kModeReplace /
 *                   kModeAppend / kModeGo; position: the 0-based index at which
 *                   kModeInsert inserts (negative or past the end: append). Returns the
 *                   index at which the item now sits.
 *   Variables       the table `kVariables` below; every variable holds an int.
 *
 * Strings: every string that the adapter keeps is its own copy; it never holds on to
 * the caller's pointers after an entry point returns.
 *
 * Threads: any thread may call any entry point. Each instance has its own mutex, held
 * for the whole of an entry point's work on it, so the calls on one instance run one at
 * a time; calls on different instances run in parallel. Waits inside entry points are
 * bounded (kStateWaitMs).
 */
#include <morvant/engine.h>

#include <vlc/vlc.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#define MORVANT_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// ---- Result codes -------------------------------------------------------------------
constexpr int kOk = 0;
constexpr int kENoObject = -2;  // no live engine object with that number
constexpr int kEState = -3;     // not initialised (VLC_Init not done), or initialised twice
constexpr int kEInvalid = -4;   // bad argument: NULL string, value out of range, bad count
constexpr int kEUnknownVariable = -5;
constexpr int kEReadOnly = -6;      // the variable cannot be written
constexpr int kENotFound = -7;      // the target file does not exist or cannot be read
constexpr int kEEngine = -8;        // libvlc refused (bad start-up option, out of memory, ...)
constexpr int kENoItem = -9;        // no such playlist item / nothing playing / nowhere to go
constexpr int kETableFull = -10;    // VLC_Create: kMaxInstances objects are alive
constexpr int kENotPlayable = -11;  // the target holds no audio or video track

// ---- VLC_AddTarget mode bits (the legacy playlist flags) ------------------------------
constexpr int kModeInsert = 0x01;   // insert at `position`
constexpr int kModeReplace = 0x02;  // clear the playlist first
constexpr int kModeAppend = 0x04;   // append (the default when neither insert nor append)
constexpr int kModeGo = 0x08;       // start playing the new item at once
// Other bits are ignored.

constexpr std::size_t kMaxInstances = 64;
constexpr int kStateWaitMs = 2000;  // bound for waiting on a playback state change
constexpr int kParseWaitMs = 5000;  // bound for probing a local target in VLC_AddTarget
constexpr int kPollMs = 5;

struct Instance {
    explicit Instance(int n) : number(n) {}
    const int number;
    std::mutex mu;
    bool dead = false;  // destroyed; only ever set with mu held

    // Live between VLC_Init and VLC_CleanUp.
    std::vector<std::string> options;  // our copies of the start-up options
    libvlc_instance_t *vlc = nullptr;
    libvlc_media_player_t *player = nullptr;
    libvlc_media_list_t *list = nullptr;
    libvlc_media_list_player_t *list_player = nullptr;

    // Settings, kept by the adapter: the dummy audio output of headless runs has no
    // volume control, so the value read back is the one that was set.
    int volume = 100;
    bool muted = false;
    bool loop = false;
    bool repeat = false;

    // Playback intent: set by Play / Next / Prev / a GO target, cleared by Stop, Clear,
    // CleanUp. Between two items of the playlist the player is briefly "ended"; this
    // flag together with list_done tells that gap from the end of the playlist.
    bool started = false;
    std::atomic<bool> list_done{false};  // written by libvlc's event thread
};

std::mutex g_table_mu;
std::array<std::shared_ptr<Instance>, kMaxInstances> g_table;
int g_next_number = 1;

std::shared_ptr<Instance> find_instance(int object) {
    if (object <= 0) return nullptr;
    std::lock_guard<std::mutex> lock(g_table_mu);
    for (auto &slot : g_table)
        if (slot && slot->number == object) return slot;
    return nullptr;
}

// Runs f(instance) with the instance's mutex held. need_init: the object must have been
// initialised. Exceptions never leave an entry point.
template <class F>
int with_instance(int object, bool need_init, F &&f) {
    try {
        std::shared_ptr<Instance> in = find_instance(object);
        if (!in) return kENoObject;
        std::lock_guard<std::mutex> lock(in->mu);
        if (in->dead) return kENoObject;
        if (need_init && !in->vlc) return kEState;
        return f(*in);
    } catch (const std::bad_alloc &) {
        return kEEngine;
    } catch (...) {
        return kEEngine;
    }
}

// ---- Strings ----------------------------------------------------------------------------

// Targets and target options arrive in the JNI's modified UTF-8: a supplementary
// character is a pair of 3-byte surrogate sequences and U+0000 is C0 80. libvlc wants
// standard UTF-8. Returns false for an embedded U+0000, which no path or option holds.
bool modified_utf8_to_utf8(const char *in, std::string &out) {
    out.clear();
    const auto *s = reinterpret_cast<const unsigned char *>(in);
    std::size_t n = std::strlen(in);
    for (std::size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c == 0xC0 && i + 1 < n && s[i + 1] == 0x80) return false;
        // High surrogate ED A0..AF xx followed by low surrogate ED B0..BF xx.
        if (c == 0xED && i + 5 < n && (s[i + 1] & 0xF0) == 0xA0 && s[i + 3] == 0xED &&
            (s[i + 4] & 0xF0) == 0xB0) {
            unsigned hi = 0xD000u | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            unsigned lo = 0xD000u | ((s[i + 4] & 0x3Fu) << 6) | (s[i + 5] & 0x3Fu);
            unsigned cp = 0x10000u + ((hi - 0xD800u) << 10) + (lo - 0xDC00u);
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            i += 6;
            continue;
        }
        out += static_cast<char>(c);
        ++i;
    }
    return true;
}

bool is_mrl(const std::string &target) {
    std::size_t colon = target.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = target[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// ---- Player state -----------------------------------------------------------------------

libvlc_state_t player_state(const Instance &in) {
    return libvlc_media_player_get_state(in.player);
}

bool is_active(libvlc_state_t s) {
    return s == libvlc_Opening || s == libvlc_Buffering || s == libvlc_Playing;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls until pred() holds or timeout_ms passes; returns pred()'s last answer.
template <class P>
bool wait_for(P &&pred, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        sleep_ms(kPollMs);
    }
}

int list_count(const Instance &in) {
    libvlc_media_list_lock(in.list);
    int n = libvlc_media_list_count(in.list);
    libvlc_media_list_unlock(in.list);
    return n;
}

// The current item: the one the player holds when it is in the playlist, otherwise the
// first item (the one VLC_Play starts with); -1 when the playlist is empty.
int current_index(const Instance &in) {
    int index = -1;
    libvlc_media_t *media = libvlc_media_player_get_media(in.player);
    libvlc_media_list_lock(in.list);
    if (media) index = libvlc_media_list_index_of_item(in.list, media);
    if (index < 0 && libvlc_media_list_count(in.list) > 0) index = 0;
    libvlc_media_list_unlock(in.list);
    if (media) libvlc_media_release(media);
    return index;
}

// The player's input is open and can take pause and seek requests. Waits (bounded)
// while it is still opening.
bool wait_controllable(const Instance &in) {
    return wait_for(
               [&] {
                   libvlc_state_t s = player_state(in);
                   if (s == libvlc_Playing || s == libvlc_Paused)
                       return libvlc_media_player_is_seekable(in.player) != 0 ||
                              libvlc_media_player_can_pause(in.player) != 0;
                   return s != libvlc_Opening && s != libvlc_Buffering;
               },
               kStateWaitMs) &&
           (player_state(in) == libvlc_Playing || player_state(in) == libvlc_Paused);
}

void on_list_played(const libvlc_event_t *, void *opaque) {
    // Runs on libvlc's thread: touch nothing but the atomic flag.
    static_cast<Instance *>(opaque)->list_done.store(true);
}

void apply_playback_mode(Instance &in) {
    libvlc_media_list_player_set_playback_mode(in.list_player,
                                               in.repeat ? libvlc_playback_mode_repeat
                                               : in.loop ? libvlc_playback_mode_loop
                                                         : libvlc_playback_mode_default);
}

void apply_audio(Instance &in) {
    // Fails harmlessly on outputs without a volume control (the dummy output).
    libvlc_audio_set_volume(in.player, in.volume);
    libvlc_audio_set_mute(in.player, in.muted ? 1 : 0);
}

// Plays item `index`, which the caller has checked to be in the playlist. (The list
// player's own result is not a reliable failure report, so it is not looked at; a
// failure to start shows in the player's state.)
int play_index(Instance &in, int index) {
    in.list_done.store(false);
    in.started = true;
    libvlc_media_list_player_play_item_at_index(in.list_player, index);
    return kOk;
}

void release_engine(Instance &in) {
    if (in.list_player) {
        libvlc_media_list_player_stop(in.list_player);
        libvlc_event_detach(libvlc_media_list_player_event_manager(in.list_player),
                            libvlc_MediaListPlayerPlayed, on_list_played, &in);
        libvlc_media_list_player_release(in.list_player);
    }
    if (in.list) libvlc_media_list_release(in.list);
    if (in.player) libvlc_media_player_release(in.player);
    if (in.vlc) libvlc_release(in.vlc);
    in.list_player = nullptr;
    in.list = nullptr;
    in.player = nullptr;
    in.vlc = nullptr;
    in.options.clear();
    in.volume = 100;
    in.muted = false;
    in.loop = false;
    in.repeat = false;
    in.started = false;
    in.list_done.store(false);
}

// Replaces the playlist by an empty one (the list player then has no current item).
int clear_playlist(Instance &in) {
    libvlc_media_list_player_stop(in.list_player);
    in.started = false;
    in.list_done.store(false);
    libvlc_media_list_t *fresh = libvlc_media_list_new(in.vlc);
    if (!fresh) return kEEngine;
    libvlc_media_list_player_set_media_list(in.list_player, fresh);
    libvlc_media_list_release(in.list);
    in.list = fresh;
    libvlc_media_player_set_media(in.player, nullptr);
    return kOk;
}

// ---- Playback operations shared by entry points and variables -------------------------

int do_play(Instance &in) {
    libvlc_state_t s = player_state(in);
    if (s == libvlc_Paused) {
        libvlc_media_list_player_set_pause(in.list_player, 0);
        in.started = true;
        wait_for([&] { return player_state(in) != libvlc_Paused; }, kStateWaitMs);
        return kOk;
    }
    if (is_active(s)) return kOk;
    int index = current_index(in);
    if (index < 0) return kENoItem;
    if (in.list_done.load()) index = 0;  // after the end of the playlist: from the top
    return play_index(in, index);
}

int64_t time_ms(const Instance &in) {
    libvlc_state_t s = player_state(in);
    if (!is_active(s) && s != libvlc_Paused) return 0;
    libvlc_time_t t = libvlc_media_player_get_time(in.player);
    return t > 0 ? t : 0;
}

int64_t length_ms(const Instance &in) {
    libvlc_state_t s = player_state(in);
    if (is_active(s) || s == libvlc_Paused) {
        libvlc_time_t len = libvlc_media_player_get_length(in.player);
        if (len > 0) return len;
    }
    int index = current_index(in);
    if (index < 0) return kENoItem;
    libvlc_media_list_lock(in.list);
    libvlc_media_t *media = libvlc_media_list_item_at_index(in.list, index);
    libvlc_media_list_unlock(in.list);
    if (!media) return kENoItem;
    libvlc_time_t d = libvlc_media_get_duration(media);
    libvlc_media_release(media);
    return d > 0 ? d : 0;
}

int set_time_ms(Instance &in, int64_t ms) {
    if (ms < 0) return kEInvalid;
    if (!wait_controllable(in)) return kENoItem;
    if (!libvlc_media_player_is_seekable(in.player)) return kEEngine;
    libvlc_media_player_set_time(in.player, ms);
    return kOk;
}

int set_position(Instance &in, float f) {
    if (!(f >= 0.0f && f <= 1.0f)) return kEInvalid;  // NaN fails too
    if (!wait_controllable(in)) return kENoItem;
    if (!libvlc_media_player_is_seekable(in.player)) return kEEngine;
    libvlc_media_player_set_position(in.player, f);
    return kOk;
}

int32_t float_bits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float bits_float(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int clamp_int(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

// ---- Variables ----------------------------------------------------------------------------
//
// Every variable holds an int. "r" variables can be read, "rw" ones also written. Reads
// need an initialised object, like every other call.
//
//   name            access  value
//   volume          rw      0..100, as VLC_VolumeGet / VLC_VolumeSet
//   mute            rw      1 muted, 0 not
//   time            rw      seconds into the current item; writing seeks
//   time-ms         rw      the same in milliseconds
//   length          r       length of the current item in seconds (0 when unknown)
//   length-ms       r       the same in milliseconds
//   position        rw      float bit pattern, 0.0..1.0; writing seeks (as VLC_PositionSet)
//   rate            rw      playback speed in percent, 25..400 (100 = normal)
//   state           r       0 idle, 1 opening, 2 buffering, 3 playing, 4 paused,
//                           5 stopped, 6 ended, 7 error
//   playlist-count  r       number of items, as VLC_PlaylistNumberOfItems
//   playlist-index  rw      current item, as VLC_PlaylistIndex; writing plays that item
//   loop            rw      1: the playlist starts over after its last item
//   repeat          rw      1: the current item plays over and over (wins over loop)
//
// VLC_VariableGet stores the value on success and the negative error code on failure,
// since libmorvant hands Java the stored value only; no variable has a negative value.
// A string value (VLC_VariableSetString) is refused with kEInvalid on 64-bit platforms,
// where it shows as nonzero bytes 4 to 7 (an int value has them zero).

using Getter = int (*)(Instance &);
using Setter = int (*)(Instance &, int);

struct Variable {
    const char *name;
    Getter get;
    Setter set;  // nullptr: read-only
};

int set_volume(Instance &in, int v) {
    if (v < 0 || v > 100) return kEInvalid;
    in.volume = v;
    apply_audio(in);
    return kOk;
}

int set_playlist_index(Instance &in, int v) {
    if (v < 0 || v >= list_count(in)) return kENoItem;
    return play_index(in, v);
}

const Variable kVariables[] = {
    {"volume", [](Instance &in) { return in.volume; }, set_volume},
    {"mute", [](Instance &in) { return in.muted ? 1 : 0; },
     [](Instance &in, int v) {
         if (v != 0 && v != 1) return kEInvalid;
         in.muted = v == 1;
         apply_audio(in);
         return kOk;
     }},
    {"time", [](Instance &in) { return clamp_int(time_ms(in) / 1000); },
     [](Instance &in, int v) { return set_time_ms(in, int64_t{v} * 1000); }},
    {"time-ms", [](Instance &in) { return clamp_int(time_ms(in)); },
     [](Instance &in, int v) { return set_time_ms(in, v); }},
    {"length",
     [](Instance &in) {
         int64_t ms = length_ms(in);
         return ms < 0 ? static_cast<int>(ms) : clamp_int(ms / 1000);
     },
     nullptr},
    {"length-ms",
     [](Instance &in) {
         int64_t ms = length_ms(in);
         return ms < 0 ? static_cast<int>(ms) : clamp_int(ms);
     },
     nullptr},
    {"position",
     [](Instance &in) {
         libvlc_state_t s = player_state(in);
         float f = (is_active(s) || s == libvlc_Paused)
                       ? libvlc_media_player_get_position(in.player)
                       : 0.0f;
         if (!(f >= 0.0f)) f = 0.0f;
         if (f > 1.0f) f = 1.0f;
         return static_cast<int>(float_bits(f));
     },
     [](Instance &in, int v) { return set_position(in, bits_float(v)); }},
    {"rate",
     [](Instance &in) {
         return static_cast<int>(std::lround(libvlc_media_player_get_rate(in.player) * 100.0f));
     },
     [](Instance &in, int v) {
         if (v < 25 || v > 400) return kEInvalid;
         return libvlc_media_player_set_rate(in.player, static_cast<float>(v) / 100.0f) == 0
                    ? kOk
                    : kEEngine;
     }},
    {"state", [](Instance &in) { return static_cast<int>(player_state(in)); }, nullptr},
    {"playlist-count", [](Instance &in) { return list_count(in); }, nullptr},
    {"playlist-index",
     [](Instance &in) {
         int i = current_index(in);
         return i < 0 ? kENoItem : i;
     },
     set_playlist_index},
    {"loop", [](Instance &in) { return in.loop ? 1 : 0; },
     [](Instance &in, int v) {
         if (v != 0 && v != 1) return kEInvalid;
         in.loop = v == 1;
         apply_playback_mode(in);
         return kOk;
     }},
    {"repeat", [](Instance &in) { return in.repeat ? 1 : 0; },
     [](Instance &in, int v) {
         if (v != 0 && v != 1) return kEInvalid;
         in.repeat = v == 1;
         apply_playback_mode(in);
         return kOk;
     }},
};

const Variable *find_variable(const char *name) {
    for (const Variable &v : kVariables)
        if (std::strcmp(v.name, name) == 0) return &v;
    return nullptr;
}

}  // namespace

// ---- Entry points -------------------------------------------------------------------------

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Create(void) {
    try {
        std::lock_guard<std::mutex> lock(g_table_mu);
        for (auto &slot : g_table) {
            if (!slot) {
                if (g_next_number == INT32_MAX) return kETableFull;
                slot = std::make_shared<Instance>(g_next_number++);
                return slot->number;
            }
        }
        return kETableFull;
    } catch (...) {
        return kEEngine;
    }
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Init(int object, int count,
                                                       const char **options) {
    return with_instance(object, false, [&](Instance &in) {
        if (in.vlc) return kEState;
        if (count < 0 || (count > 0 && !options)) return kEInvalid;
        std::vector<std::string> copies;
        for (int i = 0; i < count; ++i) {
            const char *opt = options[i];
            if (!opt) continue;
            if (i == 0 && opt[0] != '-') continue;  // a program name
            copies.emplace_back(opt);
        }
        std::vector<const char *> argv;
        for (const std::string &s : copies) argv.push_back(s.c_str());

        libvlc_instance_t *vlc =
            libvlc_new(static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data());
        if (!vlc) return kEEngine;
        libvlc_media_player_t *player = libvlc_media_player_new(vlc);
        libvlc_media_list_t *list = libvlc_media_list_new(vlc);
        libvlc_media_list_player_t *list_player = libvlc_media_list_player_new(vlc);
        if (!player || !list || !list_player) {
            if (list_player) libvlc_media_list_player_release(list_player);
            if (list) libvlc_media_list_release(list);
            if (player) libvlc_media_player_release(player);
            libvlc_release(vlc);
            return kEEngine;
        }
        libvlc_media_list_player_set_media_player(list_player, player);
        libvlc_media_list_player_set_media_list(list_player, list);
        if (libvlc_event_attach(libvlc_media_list_player_event_manager(list_player),
                                libvlc_MediaListPlayerPlayed, on_list_played, &in) != 0) {
            libvlc_media_list_player_release(list_player);
            libvlc_media_list_release(list);
            libvlc_media_player_release(player);
            libvlc_release(vlc);
            return kEEngine;
        }
        in.options = std::move(copies);
        in.vlc = vlc;
        in.player = player;
        in.list = list;
        in.list_player = list_player;
        apply_audio(in);
        apply_playback_mode(in);
        return kOk;
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_AddTarget(int object, const char *target,
                                                            const char **options, int option_count,
                                                            int mode, int position) {
    return with_instance(object, true, [&](Instance &in) {
        if (!target || option_count < 0 || (option_count > 0 && !options)) return kEInvalid;
        std::string where;
        if (!modified_utf8_to_utf8(target, where) || where.empty()) return kEInvalid;
        std::vector<std::string> media_options;
        for (int i = 0; i < option_count; ++i) {
            if (!options[i]) continue;
            std::string opt;
            if (!modified_utf8_to_utf8(options[i], opt)) return kEInvalid;
            if (!opt.empty()) media_options.push_back(std::move(opt));
        }

        bool local = !is_mrl(where);
        if (local && access(where.c_str(), R_OK) != 0) return kENotFound;
        libvlc_media_t *media = local ? libvlc_media_new_path(in.vlc, where.c_str())
                                      : libvlc_media_new_location(in.vlc, where.c_str());
        if (!media) return kEEngine;
        for (const std::string &opt : media_options) libvlc_media_add_option(media, opt.c_str());

        if (local) {
            // Probe the file (bounded) so that a file with nothing to play is refused here
            // rather than "played" in no time, and so that its length is known at once.
            if (libvlc_media_parse_with_options(media, libvlc_media_parse_local, kParseWaitMs) == 0)
                wait_for([&] { return libvlc_media_get_parsed_status(media) != 0; },
                         kParseWaitMs + 500);
            libvlc_media_track_t **tracks = nullptr;
            unsigned n = libvlc_media_tracks_get(media, &tracks);
            if (n > 0) libvlc_media_tracks_release(tracks, n);
            if (n == 0) {
                libvlc_media_release(media);
                return kENotPlayable;
            }
        }

        if (mode & kModeReplace) {
            int r = clear_playlist(in);
            if (r != kOk) {
                libvlc_media_release(media);
                return r;
            }
        }
        libvlc_media_list_lock(in.list);
        int count = libvlc_media_list_count(in.list);
        int index = count;
        if ((mode & kModeInsert) && !(mode & kModeAppend) && position >= 0 && position < count)
            index = position;
        int r = index == count ? libvlc_media_list_add_media(in.list, media)
                               : libvlc_media_list_insert_media(in.list, media, index);
        libvlc_media_list_unlock(in.list);
        libvlc_media_release(media);  // the list holds its own reference
        if (r != 0) return kEEngine;
        if (mode & kModeGo) {
            int p = play_index(in, index);
            if (p != kOk) return p;
        }
        return index;
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Play(int object) {
    return with_instance(object, true, [](Instance &in) { return do_play(in); });
}

// Pauses; pausing a paused player changes nothing. VLC_Play resumes.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Pause(int object) {
    return with_instance(object, true, [](Instance &in) {
        if (player_state(in) == libvlc_Paused) return kOk;
        if (!wait_controllable(in)) return kENoItem;
        libvlc_media_list_player_set_pause(in.list_player, 1);
        wait_for([&] { return player_state(in) == libvlc_Paused; }, kStateWaitMs);
        return kOk;
    });
}

// Stops and returns once the player has stopped; the current item stays current.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Stop(int object) {
    return with_instance(object, true, [](Instance &in) {
        in.started = false;
        libvlc_media_list_player_stop(in.list_player);
        return kOk;
    });
}

// 1 while the playlist plays (also while an item opens, and in the gap between two
// items), 0 when paused, stopped, failed or at the end of the playlist.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_IsPlaying(int object) {
    return with_instance(object, true, [](Instance &in) {
        libvlc_state_t s = player_state(in);
        if (is_active(s)) return 1;
        if (s == libvlc_Paused || s == libvlc_Error) return 0;
        return in.started && !in.list_done.load() ? 1 : 0;
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistClear(int object) {
    return with_instance(object, true, [](Instance &in) { return clear_playlist(in); });
}

// Moves to the next / previous item and plays it; kENoItem at the end / start (unless
// "loop" is set), and the current item stays as it was.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistNext(int object) {
    return with_instance(object, true, [](Instance &in) {
        int index = current_index(in);
        if (index < 0) return kENoItem;
        int next = index + 1;
        if (next >= list_count(in)) {
            if (!in.loop) return kENoItem;
            next = 0;
        }
        return play_index(in, next);
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistPrev(int object) {
    return with_instance(object, true, [](Instance &in) {
        int index = current_index(in);
        if (index < 0) return kENoItem;
        int prev = index - 1;
        if (prev < 0) {
            if (!in.loop) return kENoItem;
            prev = list_count(in) - 1;
        }
        return play_index(in, prev);
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistNumberOfItems(int object) {
    return with_instance(object, true, [](Instance &in) { return list_count(in); });
}

// 0-based index of the current item (the first item before anything played);
// kENoItem when the playlist is empty.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PlaylistIndex(int object) {
    return with_instance(object, true, [](Instance &in) {
        int i = current_index(in);
        return i < 0 ? kENoItem : i;
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VolumeGet(int object) {
    return with_instance(object, true, [](Instance &in) { return in.volume; });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VolumeSet(int object, int volume) {
    return with_instance(object, true, [&](Instance &in) { return set_volume(in, volume); });
}

// Toggles mute; returns the new state: 1 muted, 0 not. The volume is kept.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VolumeMute(int object) {
    return with_instance(object, true, [](Instance &in) {
        in.muted = !in.muted;
        apply_audio(in);
        return in.muted ? 1 : 0;
    });
}

// `position` is a float's bit pattern in 0.0..1.0. Seeks the current item, which must
// be playing or paused (kENoItem otherwise); kEEngine when it cannot seek.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PositionSet(int object, int position) {
    return with_instance(object, true,
                         [&](Instance &in) { return set_position(in, bits_float(position)); });
}

// Seconds into the current item; 0 when nothing is playing or paused.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_TimeGet(int object) {
    return with_instance(object, true, [](Instance &in) { return clamp_int(time_ms(in) / 1000); });
}

// Length of the current item in seconds; 0 when unknown (a stream), kENoItem when the
// playlist is empty.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_LengthGet(int object) {
    return with_instance(object, true, [](Instance &in) {
        int64_t ms = length_ms(in);
        return ms < 0 ? static_cast<int>(ms) : clamp_int(ms / 1000);
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VariableSet(int object, const char *name,
                                                              MorvantEngineValue value) {
    return with_instance(object, true, [&](Instance &in) {
        if (!name) return kEInvalid;
        const Variable *var = find_variable(name);
        if (!var) return kEUnknownVariable;
        if (!var->set) return kEReadOnly;
        if (sizeof(void *) == 8 && (static_cast<uint64_t>(value.wideValue) >> 32) != 0)
            return kEInvalid;
        return var->set(in, value.intValue);
    });
}

MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VariableGet(int object, const char *name,
                                                              MorvantEngineValue *value) {
    int result = with_instance(object, true, [&](Instance &in) {
        if (!name) return kEInvalid;
        const Variable *var = find_variable(name);
        if (!var) return kEUnknownVariable;
        return var->get(in);
    });
    if (value) {
        value->wideValue = 0;
        value->intValue = result;
    }
    return result < 0 ? result : kOk;
}

// Stops playback and releases the engine instance; the object number stays valid and
// may be initialised again. Cleaning up an object that is not initialised does nothing.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_CleanUp(int object) {
    return with_instance(object, false, [](Instance &in) {
        release_engine(in);
        return kOk;
    });
}

// Cleans up if needed and frees the object number; later calls with it get kENoObject.
MORVANT_ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Destroy(int object) {
    try {
        std::shared_ptr<Instance> in;
        {
            std::lock_guard<std::mutex> lock(g_table_mu);
            for (auto &slot : g_table) {
                if (slot && slot->number == object && object > 0) {
                    in = std::move(slot);
                    slot.reset();
                    break;
                }
            }
        }
        if (!in) return kENoObject;
        std::lock_guard<std::mutex> lock(in->mu);
        release_engine(*in);
        in->dead = true;
        return kOk;
    } catch (...) {
        return kEEngine;
    }
}
