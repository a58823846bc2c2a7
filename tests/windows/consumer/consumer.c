/* consumer.dll (consumer.h): each function is one call of a JNU_ function,
 * linked by name through libmorvant.dll.a. */
#include "consumer.h"

#include <string.h>

void ConsumerThrow(JNIEnv *env, const char *message) {
    JNU_ThrowByName(env, "java/lang/IllegalStateException", message);
}

jint ConsumerTriple(JNIEnv *env, const char *className, jint x) {
    /* Starting at JNI_TRUE means a call that never writes the flag yields -1 instead of whatever v
       holds. */
    jboolean hasException = JNI_TRUE;
    jvalue v = JNU_CallStaticMethodByName(env, &hasException, className, "triple", "(I)I", x);
    return hasException ? -1 : v.i;
}

jlong ConsumerAnswer(JNIEnv *env, jobject object, jint x) {
    jboolean hasException = JNI_TRUE;
    jvalue v = JNU_CallMethodByName(env, &hasException, object, "answer", "(I)J", x);
    /* The J in the signature selects v.j, all 64 bits; -1 can also be a genuine result, so it
       alone does not prove an exception. */
    return hasException ? -1 : v.j;
}

jlong ConsumerWhen(JNIEnv *env, jobject object) {
    jboolean hasException = JNI_TRUE;
    jvalue v = JNU_GetFieldByName(env, &hasException, object, "when", "J");
    return hasException ? -1 : v.j;
}

int ConsumerPlatformBytes(JNIEnv *env, jstring s, char *out, int size) {
    const char *chars = JNU_GetStringPlatformChars(env, s, NULL);
    if (chars == NULL || size <= 0) return -1;
    size_t n = strlen(chars);
    /* Keeps one byte for the terminator: 20 bytes with size 16 are cut to n = 15, and the zero
       goes to out[15]. */
    if (n >= (size_t)size) n = (size_t)size - 1;
    memcpy(out, chars, n);
    out[n] = '\0';
    JNU_ReleaseStringPlatformChars(env, s, chars);
    return (int)n;
}

jstring ConsumerNewString(JNIEnv *env, const char *bytes) {
    jstring first = JNU_NewStringPlatform(env, bytes);
    jstring second = NewStringPlatform(env, bytes);
    /* Compares references, not contents, so equal text in two distinct string objects gives NULL. */
    return first == second ? first : NULL;
}

jclass ConsumerStringClass(JNIEnv *env) {
    return JNU_ClassString(env);
}
