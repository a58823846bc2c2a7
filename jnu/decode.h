// Limits of the native-to-Java conversions.
#ifndef MORVANT_JNU_DECODE_H
#define MORVANT_JNU_DECODE_H

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace morvant::jnu {

// UTF-16 units decoded on the stack; longer strings take one heap buffer.
constexpr std::size_t DecodeStackUnits = 512;

// Whether a native string of length bytes can become a Java string whole: a
// Java string holds at most jsize's maximum units, and the fast paths' buffer
// of length units must be expressible in size_t. Beyond that the conversion
// fails rather than truncate.
constexpr bool DecodableLength(std::size_t length) noexcept {
    return length <= static_cast<std::size_t>(std::numeric_limits<jsize>::max()) &&
           length <= SIZE_MAX / sizeof(jchar);
}

// The most units a Java string holds when one of them lies above U+00FF: the
// JVM keeps such a string in a byte array of two bytes a unit.
constexpr std::size_t MaxWideStringUnits =
    static_cast<std::size_t>(std::numeric_limits<jsize>::max()) / 2;

using Widen = void (*)(const char *, std::size_t, jchar *) noexcept;

// Whether widen turns any of the length bytes at str into a unit above U+00FF.
// Widens a stack buffer at a time: it runs only for strings too long for a
// wide Java string, which must be refused before their buffer is made.
inline bool WidensAboveLatin1(const char *str, std::size_t length, Widen widen) {
    jchar units[DecodeStackUnits];
    for (std::size_t done = 0; done < length;) {
        const std::size_t n = length - done < DecodeStackUnits ? length - done : DecodeStackUnits;
        widen(str + done, n, units);
        for (std::size_t i = 0; i < n; ++i) {
            if (units[i] > 0xFF) return true;
        }
        done += n;
    }
    return false;
}

}  // namespace morvant::jnu

#endif
