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

}  // namespace morvant::jnu

#endif
