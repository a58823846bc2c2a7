// Platform strings to Java strings.
#include "decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <morvant/jnu.h>
#include "char_maps.h"
#include "encoding.h"

namespace morvant::jnu {
namespace {

// One pass into a buffer of UTF-16 units, one call into the VM. Strings of up
// to 512 bytes need no heap at all. A string that no Java string can hold (a
// unit above U+00FF among more than MaxWideStringUnits) gives OutOfMemoryError,
// as other too-long input does, before its buffer is made: NewString would
// fail on it with NegativeArraySizeException. Called from one place, with the
// mapping as the member of the processor's path: inlined there (GCC keeps a
// function with a large frame out of line on its own), the export makes one
// frame and reaches the kernel in one indirect call.
[[gnu::always_inline]] inline jstring DecodeFast(JNIEnv *env, const char *str, std::size_t length,
                                                 WidenFn CharMapPath::*mapping) {
    const Widen widen = ActiveCharMaps().*mapping;
    if (length > MaxWideStringUnits && WidensAboveLatin1(str, length, widen)) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    jchar stack[DecodeStackUnits];
    jchar *heap = nullptr;
    if (length > DecodeStackUnits) {
        heap = static_cast<jchar *>(std::malloc(length * sizeof(jchar)));
        if (heap == nullptr) {
            JNU_ThrowOutOfMemoryError(env, nullptr);
            return nullptr;
        }
    }
    jchar *buffer = heap != nullptr ? heap : stack;
    widen(str, length, buffer);
    jstring result = env->NewString(buffer, static_cast<jsize>(length));
    if (heap != nullptr) std::free(heap);
    return result;
}

jstring DecodeGeneral(JNIEnv *env, const char *str, std::size_t length) {
    if (env->EnsureLocalCapacity(2) < 0) return nullptr;
    const auto n = static_cast<jsize>(length);
    jbyteArray bytes = env->NewByteArray(n);
    if (bytes == nullptr) return nullptr;
    env->SetByteArrayRegion(bytes, 0, n, reinterpret_cast<const jbyte *>(str));
    jstring result = StringOfPlatformBytes(env, bytes);
    env->DeleteLocalRef(bytes);
    return result;
}

// The length of str when a Java string can hold it whole. Found by a bounded
// search rather than strlen: a compiler takes strlen's result to be below
// PTRDIFF_MAX, which on a 32-bit target makes any check of it against the
// limit always true, so a longer string would get a buffer of 2n bytes
// computed modulo 2^32. The search stays within PTRDIFF_MAX bytes, so there a
// string must also be one byte shorter than the largest Java string.
bool DecodableStrlen(const char *str, std::size_t &length) {
    constexpr std::size_t MaxLength = std::min(
        static_cast<std::size_t>(std::numeric_limits<jsize>::max()), SIZE_MAX / sizeof(jchar));
    constexpr std::size_t SearchedBytes =
        std::min(MaxLength + 1, static_cast<std::size_t>(PTRDIFF_MAX));
    static_assert(DecodableLength(SearchedBytes - 1));
    const void *end = std::memchr(str, 0, SearchedBytes);
    if (end == nullptr) return false;
    length = static_cast<std::size_t>(static_cast<const char *>(end) - str);
    return true;
}

}  // namespace
}  // namespace morvant::jnu

using namespace morvant::jnu;

extern "C" {

JNIEXPORT jstring JNICALL JNU_NewStringPlatform(JNIEnv *env, const char *str) {
    EncodingMode mode;
    if (!ConversionMode(env, mode)) return nullptr;
    std::size_t length = 0;
    if (!DecodableStrlen(str, length)) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    WidenFn CharMapPath::*mapping = &CharMapPath::widenLatin1;
    switch (mode) {
        case ModeAscii:
            mapping = &CharMapPath::widenAscii;
            break;
        case ModeWindows1252:
            mapping = &CharMapPath::widenWindows1252;
            break;
        case ModeGeneral:
            return DecodeGeneral(env, str, length);
        case ModeUndetermined:
        case ModeLatin1:
            break;
    }
    return DecodeFast(env, str, length, mapping);
}

JNIEXPORT jstring NewStringPlatform(JNIEnv *env, const char *str) {
    return JNU_NewStringPlatform(env, str);
}

}  // extern "C"
