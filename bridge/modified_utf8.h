// The size of the JNI's modified UTF-8, in which targets and their options
// reach the engine.
#ifndef MORVANT_BRIDGE_MODIFIED_UTF8_H
#define MORVANT_BRIDGE_MODIFIED_UTF8_H

#include <jni.h>

#include <cstddef>
#include <limits>

namespace morvant::bridge {

// The JNI gives a modified UTF-8 form's length as an int.
constexpr jsize MaxModifiedUtf8Bytes = std::numeric_limits<jsize>::max();

// The bytes of one UTF-16 unit in modified UTF-8: U+0000 takes two bytes, as
// U+0080 to U+07FF do, and each surrogate of a pair takes three on its own.
constexpr std::size_t ModifiedUtf8Bytes(jchar unit) {
    return unit != 0 && unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

}  // namespace morvant::bridge

#endif
