// Loading the engine library and the natives that forward 32-bit values.
#include <atomic>

#include <morvant/jnu.h>
#include "encoding.h"
#include "engine_handle.h"
#if defined(MORVANT_JNI_HEADERS)
#include "org_tessaline_ihm_mediaplayer_WVLC_Morvant.h"  // each definition checked against Java's
#endif

namespace morvant::bridge {
namespace {

// Written by each VLC_LoadLibrary, read by every other native. An earlier
// module is never released: the engine may still run code of it.
std::atomic<platform::ModuleHandle> engineHandle{nullptr};

}  // namespace

void *EngineEntry(const char *name) noexcept {
    platform::ModuleHandle module = engineHandle.load(std::memory_order_acquire);
    return module != nullptr ? platform::FindSymbol(module, name) : nullptr;
}

}  // namespace morvant::bridge

using morvant::bridge::Forward;

#define MORVANT_FORWARD_OBJECT(Name)                                             \
    JNIEXPORT jint JNICALL MORVANT_NATIVE(Name)(JNIEnv *, jclass, jint object) { \
        return Forward("VLC_" #Name, object);                                    \
    }

extern "C" {

JNIEXPORT jint JNICALL MORVANT_NATIVE(LoadLibrary)(JNIEnv *env, jclass, jstring path) {
    using namespace morvant;
    platform::ModuleHandle module = nullptr;
    if (path == nullptr) {
        JNU_ThrowNullPointerException(env, "engine library path");
    } else {
        // Like every string the bridge hands on, the path stays allocated.
        // A path the platform encoding cannot hold would reach the loader
        // with '?' in place of a character, and a path with U+0000 inside
        // cut short: either could load some other file, so neither names a
        // library.
        const char *nativePath = jnu::PlatformChars(env, path, jnu::Unmappable::Refuse);
        if (nativePath != nullptr) module = platform::LoadModule(nativePath);
    }
    bridge::engineHandle.store(module, std::memory_order_release);
    return module != nullptr ? 1 : 0;
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(Create)(JNIEnv *, jclass) {
    return Forward("VLC_Create");
}

MORVANT_FORWARD_OBJECT(IsPlaying)
MORVANT_FORWARD_OBJECT(Play)
MORVANT_FORWARD_OBJECT(Stop)
MORVANT_FORWARD_OBJECT(Pause)
MORVANT_FORWARD_OBJECT(PlaylistClear)
MORVANT_FORWARD_OBJECT(PlaylistNext)
MORVANT_FORWARD_OBJECT(PlaylistPrev)
MORVANT_FORWARD_OBJECT(PlaylistNumberOfItems)
MORVANT_FORWARD_OBJECT(PlaylistIndex)
MORVANT_FORWARD_OBJECT(VolumeGet)
MORVANT_FORWARD_OBJECT(VolumeMute)
MORVANT_FORWARD_OBJECT(TimeGet)
MORVANT_FORWARD_OBJECT(LengthGet)
MORVANT_FORWARD_OBJECT(CleanUp)
MORVANT_FORWARD_OBJECT(Destroy)

}  // extern "C"
