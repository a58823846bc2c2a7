// Test natives that hand a platform string's bytes back to Java.
#include <jni.h>

#include <morvant/jnu.h>

extern "C" {

// The first count bytes of the platform string of s (the caller asks for its
// converted length plus the NUL), or null when the conversion fails.
JNIEXPORT jbyteArray JNICALL Java_org_tessaline_morvant_tests_PlatformStrings_platformChars(
    JNIEnv *env, jclass, jstring s, jint count) {
    jboolean copy = JNI_FALSE;
    const char *chars = JNU_GetStringPlatformChars(env, s, &copy);
    if (chars == nullptr) return nullptr;
    jbyteArray out = nullptr;
    if (copy != JNI_TRUE) {
        JNU_ThrowByName(env, "java/lang/AssertionError", "copy flag not set");
    } else {
        out = env->NewByteArray(count);
        if (out != nullptr) {
            env->SetByteArrayRegion(out, 0, count, reinterpret_cast<const jbyte *>(chars));
        }
    }
    JNU_ReleaseStringPlatformChars(env, s, chars);
    return out;
}

}  // extern "C"
