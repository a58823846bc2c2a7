// Test natives that turn bytes into Java strings as libmorvant decodes
// platform strings, and back again.
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <morvant/jnu.h>

namespace {

// The array's bytes and a NUL behind them.
std::string PlatformBytes(JNIEnv *env, jbyteArray bytes) {
    std::string out(static_cast<std::size_t>(env->GetArrayLength(bytes)), '\0');
    env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()),
                            reinterpret_cast<jbyte *>(out.data()));
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_org_tessaline_morvant_tests_DecodedStrings_newStringPlatform(
    JNIEnv *env, jclass, jbyteArray bytes) {
    return JNU_NewStringPlatform(env, PlatformBytes(env, bytes).c_str());
}

JNIEXPORT jstring JNICALL Java_org_tessaline_morvant_tests_DecodedStrings_newStringPlatformAlias(
    JNIEnv *env, jclass, jbyteArray bytes) {
    return NewStringPlatform(env, PlatformBytes(env, bytes).c_str());
}

// Decodes the bytes and encodes the string again; the bytes before the NUL.
JNIEXPORT jbyteArray JNICALL
Java_org_tessaline_morvant_tests_DecodedStrings_roundTrip(JNIEnv *env, jclass, jbyteArray bytes) {
    jstring s = JNU_NewStringPlatform(env, PlatformBytes(env, bytes).c_str());
    if (s == nullptr) return nullptr;
    const char *chars = JNU_GetStringPlatformChars(env, s, nullptr);
    if (chars == nullptr) return nullptr;
    const auto n = static_cast<jsize>(std::strlen(chars));
    jbyteArray out = env->NewByteArray(n);
    if (out != nullptr) env->SetByteArrayRegion(out, 0, n, reinterpret_cast<const jbyte *>(chars));
    JNU_ReleaseStringPlatformChars(env, s, chars);
    return out;
}

// count bytes of value and a NUL, in native memory only.
JNIEXPORT jstring JNICALL
Java_org_tessaline_morvant_tests_DecodedStrings_newStringPlatformOfRepeated(JNIEnv *env, jclass,
                                                                            jbyte value,
                                                                            jint count) {
    const auto size = static_cast<std::size_t>(count);
    auto *bytes = static_cast<char *>(std::malloc(size + 1));
    if (bytes == nullptr) {
        env->ThrowNew(env->FindClass("java/lang/IllegalStateException"),
                      "no native memory for the bytes to decode");
        return nullptr;
    }
    std::memset(bytes, value, size);
    bytes[size] = '\0';
    jstring s = JNU_NewStringPlatform(env, bytes);
    std::free(bytes);
    return s;
}

}  // extern "C"
