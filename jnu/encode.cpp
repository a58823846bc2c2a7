// Java strings to platform strings.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <morvant/jnu.h>
#include "char_maps.h"
#include "encoding.h"
#include "scoped.h"

namespace morvant::jnu {
namespace {

using Narrow = void (*)(const jchar *, std::size_t, char *) noexcept;
using Widen = void (*)(const char *, std::size_t, jchar *) noexcept;

// Whether the bytes, widened again, give back every unit. A unit the fast
// paths cannot map becomes '?'; and windows-1252 passes U+0080 to U+009F
// through as bytes 0x80 to 0x9F, which name other characters there (or none).
bool WidensBack(const jchar *chars, const char *out, std::size_t n, Widen widen) {
    jchar back[256];
    for (std::size_t start = 0; start < n; start += sizeof back / sizeof back[0]) {
        const std::size_t count = std::min(n - start, sizeof back / sizeof back[0]);
        widen(out + start, count, back);
        if (std::memcmp(back, chars + start, count * sizeof(jchar)) != 0) return false;
    }
    return true;
}

// The mappings of one fast path, both ways.
struct FastMapping {
    Narrow narrow;
    Widen widen;
};

// Reads the characters in place and maps them in one pass; no JNI call is
// made inside the critical region.
const char *EncodeFast(JNIEnv *env, jstring str, FastMapping mapping, Unmappable unmappable,
                       std::size_t &converted) {
    const auto n = static_cast<std::size_t>(env->GetStringLength(str));
    CriticalChars chars(env, str);
    if (chars.Get() == nullptr) return nullptr;
    auto *out = static_cast<char *>(std::malloc(PlatformBufferSize(n)));
    if (out == nullptr) {
        chars.End();  // before the throw's calls
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    mapping.narrow(chars.Get(), n, out);
    out[n] = '\0';
    if (unmappable == Unmappable::Refuse && !WidensBack(chars.Get(), out, n, mapping.widen)) {
        std::free(out);
        return nullptr;
    }
    converted = n;
    return out;
}

// Whether bytes, decoded again, give back str: a charset puts its replacement
// where it cannot map a character, and the replacement decodes as itself.
bool RoundTrips(JNIEnv *env, jstring str, jbyteArray bytes) {
    const LocalRef<jstring> back(env, StringOfPlatformBytes(env, bytes));
    return back != nullptr && !env->ExceptionCheck() && JNU_Equals(env, str, back) &&
           !env->ExceptionCheck();
}

const char *EncodeGeneral(JNIEnv *env, jstring str, Unmappable unmappable, std::size_t &converted) {
    if (env->EnsureLocalCapacity(2) < 0) return nullptr;
    jbyteArray array;
    const bool supported = IsPlatformEncodingSupported(env);
    if (supported) {
        array = static_cast<jbyteArray>(
            env->CallObjectMethod(str, GetBytesWithCharsetId(), PlatformEncodingName()));
    } else {
        jclass stringClass = JNU_ClassString(env);
        if (stringClass == nullptr) return nullptr;
        jmethodID getBytes = env->GetMethodID(stringClass, "getBytes", "()[B");
        if (getBytes == nullptr) return nullptr;
        array = static_cast<jbyteArray>(env->CallObjectMethod(str, getBytes));
    }
    const LocalRef<jbyteArray> bytes(env, array);
    if (env->ExceptionCheck()) return nullptr;
    const jsize length = env->GetArrayLength(bytes);
    const auto n = static_cast<std::size_t>(length);
    auto *out = static_cast<char *>(std::malloc(PlatformBufferSize(n)));
    if (out == nullptr) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte *>(out));
    out[n] = '\0';
    // Where only '?' can stand for a lost character, bytes without one name
    // the string: two Java calls fewer for nearly every path.
    if (unmappable == Unmappable::Refuse &&
        !(supported && OnlyQuestionMarksLose() && std::memchr(out, '?', n) == nullptr) &&
        !RoundTrips(env, str, bytes)) {
        std::free(out);
        return nullptr;
    }
    converted = n;
    return out;
}

const char *Encode(JNIEnv *env, jstring str, EncodingMode mode, Unmappable unmappable,
                   std::size_t &converted) {
    switch (mode) {
        case ModeAscii:
            return EncodeFast(env, str, {NarrowAscii, WidenAscii}, unmappable, converted);
        case ModeWindows1252:
            return EncodeFast(env, str, {NarrowWindows1252, WidenWindows1252}, unmappable,
                              converted);
        case ModeGeneral:
            return EncodeGeneral(env, str, unmappable, converted);
        case ModeUndetermined:
        case ModeLatin1:
            break;
    }
    return EncodeFast(env, str, {NarrowLatin1, WidenLatin1}, unmappable, converted);
}

}  // namespace

const char *PlatformChars(JNIEnv *env, jstring str, Unmappable unmappable) {
    EncodingMode mode;
    if (!ConversionMode(env, mode)) return nullptr;
    std::size_t converted = 0;
    const char *chars = Encode(env, str, mode, unmappable, converted);
    // A zero byte inside (from U+0000) would cut the C string short.
    if (chars != nullptr && unmappable == Unmappable::Refuse && std::strlen(chars) != converted) {
        std::free(const_cast<char *>(chars));
        return nullptr;
    }
    return chars;
}

}  // namespace morvant::jnu

using namespace morvant::jnu;

extern "C" {

JNIEXPORT const char *JNICALL JNU_GetStringPlatformChars(JNIEnv *env, jstring jstr,
                                                         jboolean *isCopy) {
    if (isCopy != nullptr) *isCopy = JNI_TRUE;
    return PlatformChars(env, jstr);
}

JNIEXPORT void JNICALL JNU_ReleaseStringPlatformChars(JNIEnv *, jstring, const char *str) {
    std::free(const_cast<char *>(str));
}

JNIEXPORT const char *GetStringPlatformChars(JNIEnv *env, jstring jstr, jboolean *isCopy) {
    return JNU_GetStringPlatformChars(env, jstr, isCopy);
}

}  // extern "C"
