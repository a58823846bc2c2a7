// Owning pointers for libvlc's reference-counted handles: each releases its reference when it
// goes out of scope, on every path.
#ifndef MORVANT_ADAPTER_VLC_HANDLES_H
#define MORVANT_ADAPTER_VLC_HANDLES_H

#include <vlc/vlc.h>

#include <memory>

namespace morvant::adapter {

// The unique_ptr aliases differ only in the release function, which is a template argument of a
// stateless deleter; unique_ptr skips the deleter for a null handle. EventHook covers the one
// resource that takes four values to give back: Attach stores them and the destructor passes the
// same four to detach. A hook must go before the libvlc object that owns its event manager, so
// declare it after that object's pointer.
template <auto Release>
struct CallRelease {
    template <class Handle>
    void operator()(Handle *handle) const {
        Release(handle);
    }
};

using VlcInstancePtr = std::unique_ptr<libvlc_instance_t, CallRelease<libvlc_release>>;
using MediaPtr = std::unique_ptr<libvlc_media_t, CallRelease<libvlc_media_release>>;
using MediaPlayerPtr =
    std::unique_ptr<libvlc_media_player_t, CallRelease<libvlc_media_player_release>>;
using MediaListPtr = std::unique_ptr<libvlc_media_list_t, CallRelease<libvlc_media_list_release>>;
using EqualizerPtr =
    std::unique_ptr<libvlc_equalizer_t, CallRelease<libvlc_audio_equalizer_release>>;
using MediaListPlayerPtr =
    std::unique_ptr<libvlc_media_list_player_t, CallRelease<libvlc_media_list_player_release>>;

// An event callback attached for as long as the hook lives.
struct EventHook {
    EventHook() = default;
    // A copy would detach the same registration a second time; with no move either, a hook stays
    // where it was built.
    EventHook(const EventHook &) = delete;
    EventHook &operator=(const EventHook &) = delete;
    ~EventHook() {
        if (manager) libvlc_event_detach(manager, type, callback, data);
    }

    // Call this at most once per hook: a second success overwrites the fields, and the first
    // registration then stays attached.
    bool Attach(libvlc_event_manager_t *eventManager, libvlc_event_type_t eventType,
                libvlc_callback_t eventCallback, void *callbackData) {
        if (libvlc_event_attach(eventManager, eventType, eventCallback, callbackData) != 0)
            return false;
        // Stored only after success, so a null manager tells the destructor there is nothing to
        // detach.
        manager = eventManager;
        type = eventType;
        callback = eventCallback;
        data = callbackData;
        return true;
    }

    libvlc_event_manager_t *manager = nullptr;
    libvlc_event_type_t type = 0;
    libvlc_callback_t callback = nullptr;
    void *data = nullptr;
};

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_VLC_HANDLES_H
