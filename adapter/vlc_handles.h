// Owning pointers for libvlc's reference-counted handles: each releases its reference when it
// goes out of scope, on every path.
#ifndef MORVANT_ADAPTER_VLC_HANDLES_H
#define MORVANT_ADAPTER_VLC_HANDLES_H

#include <vlc/vlc.h>

#include <memory>

namespace morvant::adapter {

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
using MediaListPlayerPtr =
    std::unique_ptr<libvlc_media_list_player_t, CallRelease<libvlc_media_list_player_release>>;

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_VLC_HANDLES_H
