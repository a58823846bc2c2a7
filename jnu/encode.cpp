// Java strings to platform strings.
#include <cstdlib>

#include "char_maps.h"
#include "encoding.h"
#include <morvant/jnu.h>

namespace morvant::jnu {
namespace {

using Narrow = void (*)(const jchar *, std::size_t, char *) noexcept;

// Reads the characters in place and maps them in one pass; no JNI call is
// made inside the critical region.
const char *encode_fast(JNIEnv *env, jstring str, Narrow narrow, std::size_t &converted) {
    const jsize length = env->GetStringLength(str);
    const jchar *chars = env->GetStringCritical(str, nullptr);
    if (chars == nullptr) return nullptr;
    const auto n = static_cast<std::size_t>(length);
    auto *out = static_cast<char *>(std::malloc(platform_buffer_size(n)));
    if (out == nullptr) {
        env->ReleaseStringCritical(str, chars);
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    narrow(chars, n, out);
    out[n] = '\0';
    env->ReleaseStringCritical(str, chars);
    converted = n;
    return out;
}

const char *encode_general(JNIEnv *env, jstring str, std::size_t &converted) {
    if (env->EnsureLocalCapacity(2) < 0) return nullptr;
    jbyteArray bytes;
    if (IsPlatformEncodingSupported(env)) {
        bytes = static_cast<jbyteArray>(
            env->CallObjectMethod(str, get_bytes_with_charset_id(), platform_encoding_name()));
    } else {
        jclass string_class = JNU_ClassString(env);
        if (string_class == nullptr) return nullptr;
        jmethodID get_bytes = env->GetMethodID(string_class, "getBytes", "()[B");
        if (get_bytes == nullptr) return nullptr;
        bytes = static_cast<jbyteArray>(env->CallObjectMethod(str, get_bytes));
    }
    if (env->ExceptionCheck()) {
        env->DeleteLocalRef(bytes);
        return nullptr;
    }
    const jsize length = env->GetArrayLength(bytes);
    const auto n = static_cast<std::size_t>(length);
    auto *out = static_cast<char *>(std::malloc(platform_buffer_size(n)));
    if (out == nullptr) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        env->DeleteLocalRef(bytes);
        return nullptr;
    }
    env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte *>(out));
    out[n] = '\0';
    env->DeleteLocalRef(bytes);
    converted = n;
    return out;
}

}  // namespace

const char *platform_chars(JNIEnv *env, jstring str, std::size_t &length) {
    EncodingMode mode;
    if (!conversion_mode(env, mode)) return nullptr;
    switch (mode) {
        case ModeAscii: return encode_fast(env, str, narrow_ascii, length);
        case ModeWindows1252: return encode_fast(env, str, narrow_windows1252, length);
        case ModeGeneral: return encode_general(env, str, length);
        case ModeUndetermined:
        case ModeLatin1: break;
    }
    return encode_fast(env, str, narrow_latin1, length);
}

}  // namespace morvant::jnu

using namespace morvant::jnu;

extern "C" {

JNIEXPORT const char *JNICALL JNU_GetStringPlatformChars(JNIEnv *env, jstring jstr,
                                                         jboolean *isCopy) {
    if (isCopy != nullptr) *isCopy = JNI_TRUE;
    std::size_t length;
    return platform_chars(env, jstr, length);
}

JNIEXPORT void JNICALL JNU_ReleaseStringPlatformChars(JNIEnv *, jstring, const char *str) {
    std::free(const_cast<char *>(str));
}

JNIEXPORT const char *GetStringPlatformChars(JNIEnv *env, jstring jstr, jboolean *isCopy) {
    return JNU_GetStringPlatformChars(env, jstr, isCopy);
}

}  // extern "C"
