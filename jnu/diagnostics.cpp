// Diagnostics: an object's description as a Java string, and one line on
// standard error for a string or an object's class.
#include <morvant/jnu.h>

#include <cstdio>

extern "C" {

JNIEXPORT jstring JNICALL JNU_ToString(JNIEnv *env, jobject object) {
    if (object == nullptr) return env->NewStringUTF("NULL");
    return static_cast<jstring>(
        JNU_CallMethodByName(env, nullptr, object, "toString", "()Ljava/lang/String;").l);
}

// Each line is one formatted-output call, so that lines written by several
// threads never mix within a line.
JNIEXPORT void JNICALL JNU_PrintString(JNIEnv *env, const char *hdr, jstring string) {
    if (string == nullptr) {
        std::fprintf(stderr, "%s: is NULL\n", hdr);
        return;
    }
    const char *chars = JNU_GetStringPlatformChars(env, string, nullptr);
    if (chars == nullptr) return;
    std::fprintf(stderr, "%s: %s\n", hdr, chars);
    JNU_ReleaseStringPlatformChars(env, string, chars);
}

JNIEXPORT void JNICALL JNU_PrintClass(JNIEnv *env, const char *hdr, jobject object) {
    if (object == nullptr) {
        std::fprintf(stderr, "%s: object is NULL\n", hdr);
        return;
    }
    jclass cls = env->GetObjectClass(object);
    jstring text = JNU_ToString(env, cls);
    // The toString call took no exception flag, so nothing has tested for its
    // exception yet; the JNI wants that test before the conversion's calls.
    // When the call failed the text is null and the line reads "is NULL",
    // which makes no JNI call with the exception pending.
    const bool failed = env->ExceptionCheck();
    JNU_PrintString(env, hdr, failed ? nullptr : text);
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(text);
}

}  // extern "C"
