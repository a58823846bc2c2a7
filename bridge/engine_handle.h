// The loaded engine library and the rule by which every native reaches it.
#ifndef MORVANT_BRIDGE_ENGINE_HANDLE_H
#define MORVANT_BRIDGE_ENGINE_HANDLE_H

#include <jni.h>

#include <morvant/engine.h>
#include "dynlib.h"

// The export of the Morvant native whose Java name is VLC_ followed by Name.
#define MORVANT_NATIVE(Name) Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1##Name

namespace morvant::bridge {

// The engine's entry point called name, or null when no engine library is
// loaded or it lacks the entry point. Looked up afresh on every call, so a
// newly loaded engine takes effect at once.
void *EngineEntry(const char *name) noexcept;

template <typename Fn>
Fn EngineEntryAs(const char *name) noexcept {
    return reinterpret_cast<Fn>(EngineEntry(name));
}

// The value natives answer when the engine cannot be reached.
constexpr jint EngineUnreachable = -1;

// Calls the entry point name with 32-bit arguments, unchanged, or answers
// EngineUnreachable.
template <typename... Ints>
jint Forward(const char *name, Ints... args) noexcept {
    using Fn = int(MORVANT_ENGINE_CALL *)(Ints...);
    Fn fn = EngineEntryAs<Fn>(name);
    return fn != nullptr ? fn(args...) : EngineUnreachable;
}

}  // namespace morvant::bridge

#endif
