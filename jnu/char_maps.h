// Byte <-> UTF-16 mappings of the three encodings converted in native code.
// Each maps unit i of the input to element i of the output.
#ifndef MORVANT_JNU_CHAR_MAPS_H
#define MORVANT_JNU_CHAR_MAPS_H

#include <jni.h>

#include <cstddef>

namespace morvant::jnu {

// UTF-16 to bytes; a unit the encoding cannot hold becomes '?'.
void NarrowLatin1(const jchar *in, std::size_t n, char *out) noexcept;
void NarrowAscii(const jchar *in, std::size_t n, char *out) noexcept;
void NarrowWindows1252(const jchar *in, std::size_t n, char *out) noexcept;

// Bytes to UTF-16; US-ASCII gives '?' for bytes above 0x7F.
void WidenLatin1(const char *in, std::size_t n, jchar *out) noexcept;
void WidenAscii(const char *in, std::size_t n, jchar *out) noexcept;
void WidenWindows1252(const char *in, std::size_t n, jchar *out) noexcept;

}  // namespace morvant::jnu

#endif
