// Byte <-> UTF-16 mappings of the three encodings converted in native code.
// Each maps unit i of the input to element i of the output.
#ifndef MORVANT_JNU_CHAR_MAPS_H
#define MORVANT_JNU_CHAR_MAPS_H

#include <jni.h>

#include <atomic>
#include <cstddef>

#include "char_maps_paths.h"

namespace morvant::jnu {

// The path of this processor, null until the first conversion chooses it.
// Inline, so that a conversion reaches its kernel in one indirect call: short
// strings are the common case.
extern std::atomic<const CharMapPath *> chosenCharMaps;
const CharMapPath &ChooseCharMaps() noexcept;

// The path the functions below use on this processor.
inline const CharMapPath &ActiveCharMaps() noexcept {
    const CharMapPath *path = chosenCharMaps.load(std::memory_order_acquire);
    return path != nullptr ? *path : ChooseCharMaps();
}

// UTF-16 to bytes; a unit the encoding cannot hold becomes '?'.
inline void NarrowLatin1(const jchar *in, std::size_t n, char *out) noexcept {
    ActiveCharMaps().narrowLatin1(in, n, out);
}
inline void NarrowAscii(const jchar *in, std::size_t n, char *out) noexcept {
    ActiveCharMaps().narrowAscii(in, n, out);
}
inline void NarrowWindows1252(const jchar *in, std::size_t n, char *out) noexcept {
    ActiveCharMaps().narrowWindows1252(in, n, out);
}

// Bytes to UTF-16; US-ASCII gives '?' for bytes above 0x7F.
inline void WidenLatin1(const char *in, std::size_t n, jchar *out) noexcept {
    ActiveCharMaps().widenLatin1(in, n, out);
}
inline void WidenAscii(const char *in, std::size_t n, jchar *out) noexcept {
    ActiveCharMaps().widenAscii(in, n, out);
}
inline void WidenWindows1252(const char *in, std::size_t n, jchar *out) noexcept {
    ActiveCharMaps().widenWindows1252(in, n, out);
}

}  // namespace morvant::jnu

#endif
