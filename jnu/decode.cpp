// Platform strings to Java strings.
#include "decode.h"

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
// fail on it with NegativeArraySizeException.
jstring DecodeFast(JNIEnv *env, const char *str, std::size_t length, Widen widen) {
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

}  // namespace
}  // namespace morvant::jnu

using namespace morvant::jnu;

extern "C" {

JNIEXPORT jstring JNICALL JNU_NewStringPlatform(JNIEnv *env, const char *str) {
    EncodingMode mode;
    if (!ConversionMode(env, mode)) return nullptr;
    const std::size_t length = std::strlen(str);
    if (!DecodableLength(length)) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    switch (mode) {
        case ModeAscii:
            return DecodeFast(env, str, length, WidenAscii);
        case ModeWindows1252:
            return DecodeFast(env, str, length, WidenWindows1252);
        case ModeGeneral:
            return DecodeGeneral(env, str, length);
        case ModeUndetermined:
        case ModeLatin1:
            break;
    }
    return DecodeFast(env, str, length, WidenLatin1);
}

JNIEXPORT jstring NewStringPlatform(JNIEnv *env, const char *str) {
    return JNU_NewStringPlatform(env, str);
}

}  // extern "C"
