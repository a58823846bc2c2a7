// Platform strings to Java strings.
#include "decode.h"

#include <cstdlib>
#include <cstring>

#include <morvant/jnu.h>
#include "char_maps.h"
#include "encoding.h"

namespace morvant::jnu {
namespace {

using Widen = void (*)(const char *, std::size_t, jchar *) noexcept;

// One pass into a buffer of UTF-16 units, one call into the VM. Strings of up
// to 512 bytes need no heap at all.
jstring DecodeFast(JNIEnv *env, const char *str, std::size_t length, Widen widen) {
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
    jstring result = nullptr;
    jclass stringClass = JNU_ClassString(env);
    if (stringClass != nullptr) {
        if (IsPlatformEncodingSupported(env)) {
            result = static_cast<jstring>(env->NewObject(stringClass, NewStringWithCharsetId(),
                                                         bytes, PlatformEncodingName()));
        } else {
            // Not cached: the VM's default charset is the fallback only while
            // the platform encoding is not known to be supported.
            jmethodID init = env->GetMethodID(stringClass, "<init>", "([B)V");
            if (init != nullptr)
                result = static_cast<jstring>(env->NewObject(stringClass, init, bytes));
        }
    }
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
