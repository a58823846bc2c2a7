// The exports of VLC_VolumeSet and VLC_PositionSet where the value's register
// depends on its declaration and no C parameter list names both: 64-bit
// Windows (engine_values_win64.cpp) and MIPS n64 (engine_values_mips64.cpp).
// There each export is an assembly stub that calls the native's body, named
// here, with both registers' contents. Elsewhere the bodies are the exports.
#ifndef MORVANT_BRIDGE_VALUE_STUBS_H
#define MORVANT_BRIDGE_VALUE_STUBS_H

#include "engine_handle.h"

#if (defined(_WIN64) && defined(__x86_64__) && defined(__GNUC__)) || \
    (defined(__mips64) && _MIPS_SIM == _ABI64 && defined(__GNUC__))
#define MORVANT_VALUE_STUBS 1
#define MORVANT_VALUE_BODY(Name) Morvant##Name##Body
#else
#define MORVANT_VALUE_BODY(Name) MORVANT_NATIVE(Name)
#endif

#endif
