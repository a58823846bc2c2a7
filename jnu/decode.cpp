// Platform strings to Java strings.
#include "decode.h"

#include <cstdlib>
#include <cstring>

#include "char_maps.h"
#include "encoding.h"
#include <morvant/jnu.h>

namespace morvant::jnu {
namespace {

using Widen = void (*)(const char *, std::size_t, jchar *) noexcept;

// One pass into a buffer of UTF-16 units, one call into the VM. Strings of up
// to 512 bytes need no heap at all.
jstring decode_fast(JNIEnv *env, const char *str, std::size_t length, Widen widen) {
    jchar stack[kDecodeStackUnits];
    jchar *heap = nullptr;
    if (length > kDecodeStackUnits) {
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

jstring decode_general(JNIEnv *env, const char *str, std::size_t length) {
    if (env->EnsureLocalCapacity(2) < 0) return nullptr;
    const auto n = static_cast<jsize>(length);
    jbyteArray bytes = env->NewByteArray(n);
    if (bytes == nullptr) return nullptr;
    env->SetByteArrayRegion(bytes, 0, n, reinterpret_cast<const jbyte *>(str));
    jstring result = nullptr;
    jclass string_class = JNU_ClassString(env);
    if (string_class != nullptr) {
        if (IsPlatformEncodingSupported(env)) {
            result = static_cast<jstring>(env->NewObject(string_class, new_string_with_charset_id(),
                                                         bytes, platform_encoding_name()));
        } else {
            // Not cached: the VM's default charset is the fallback only while
            // the platform encoding is not known to be supported.
            jmethodID init = env->GetMethodID(string_class, "<init>", "([B)V");
            if (init != nullptr) result = static_cast<jstring>(env->NewObject(string_class, init, bytes));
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
    if (!conversion_mode(env, mode)) return nullptr;
    const std::size_t length = std::strlen(str);
    if (!decodable_length(length)) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    switch (mode) {
        case ModeAscii: return decode_fast(env, str, length, widen_ascii);
        case ModeWindows1252: return decode_fast(env, str, length, widen_windows1252);
        case ModeGeneral: return decode_general(env, str, length);
        case ModeUndetermined:
        case ModeLatin1: break;
    }
    return decode_fast(env, str, length, widen_latin1);
}

JNIEXPORT jstring NewStringPlatform(JNIEnv *env, const char *str) {
    return JNU_NewStringPlatform(env, str);
}

}  // extern "C"
