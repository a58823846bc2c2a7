// How the adapter tells an int engine value from a string one (VLC_VariableSet).
#ifndef MORVANT_ADAPTER_ENGINE_VALUE_H
#define MORVANT_ADAPTER_ENGINE_VALUE_H

#include <morvant/engine.h>

#include <cstring>

namespace morvant::adapter {

// Whether the value's bytes 4 to 7 are zero, as libmorvant leaves them around an int value, whose
// four bytes come first. On a 64-bit platform a string value's address fills all eight bytes, so
// nonzero ones there mean a string. The bytes themselves are read: on a big-endian machine the
// high half of the 64-bit word is bytes 0 to 3, the int itself.
inline bool HoldsAnIntAlone(const MorvantEngineValue &value) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (std::size_t i = sizeof(value.intValue); i < sizeof value; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

}  // namespace morvant::adapter

#endif
