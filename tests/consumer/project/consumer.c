/* Natives of org.tessaline.morvant.consumer.Main, written in C on jnu.h. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <morvant/jnu.h>

JNIEXPORT jstring JNICALL Java_org_tessaline_morvant_consumer_Main_greeting(JNIEnv *env,
                                                                            jclass cls) {
    (void)cls;
    return JNU_NewStringPlatform(env, "hello from a consumer");
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_consumer_Main_fail(JNIEnv *env, jclass cls,
                                                                     jstring message) {
    (void)cls;
    const char *text = JNU_GetStringPlatformChars(env, message, NULL);
    if (text == NULL) return;
    JNU_ThrowByName(env, "java/lang/IllegalStateException", text);
    JNU_ReleaseStringPlatformChars(env, message, text);
}

/* The file that the JNU_ functions came from: the JDK's libjava exports some
 * of the same names, and this library must have been bound to libmorvant. */
JNIEXPORT jstring JNICALL Java_org_tessaline_morvant_consumer_Main_jnuLibrary(JNIEnv *env,
                                                                              jclass cls) {
    (void)cls;
    Dl_info info;
    if (dladdr((void *)&JNU_ThrowByName, &info) == 0 || info.dli_fname == NULL) return NULL;
    return (*env)->NewStringUTF(env, info.dli_fname);
}
