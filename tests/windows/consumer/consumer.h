/* consumer.dll: a C library that uses morvant's utility layer as any native
 * code of a 32-bit Windows JVM process would, through the installed
 * <morvant/jnu.h> and import library. */
#ifndef CONSUMER_H
#define CONSUMER_H

#include <morvant/jnu.h>

#ifdef CONSUMER_BUILDING
#define CONSUMER_API __declspec(dllexport)
#else
#define CONSUMER_API __declspec(dllimport)
#endif

/* JNU_ThrowByName (standard call). */
CONSUMER_API void ConsumerThrow(JNIEnv *env, const char *message);
/* JNU_CallStaticMethodByName (cdecl, jvalue): className.triple(x). */
CONSUMER_API jint ConsumerTriple(JNIEnv *env, const char *className, jint x);
/* JNU_CallMethodByName (cdecl, jvalue): object.answer(x). */
CONSUMER_API jlong ConsumerAnswer(JNIEnv *env, jobject object, jint x);
/* JNU_GetFieldByName (standard call, jvalue): object.when. */
CONSUMER_API jlong ConsumerWhen(JNIEnv *env, jobject object);
/* JNU_GetStringPlatformChars and JNU_ReleaseStringPlatformChars (standard
 * call): the platform bytes of s copied into out (at most size - 1 bytes). */
CONSUMER_API int ConsumerPlatformBytes(JNIEnv *env, jstring s, char *out, int size);
/* JNU_NewStringPlatform (standard call) and NewStringPlatform (cdecl): both
 * strings of bytes, or NULL if they differ. */
CONSUMER_API jstring ConsumerNewString(JNIEnv *env, const char *bytes);
/* JNU_ClassString (standard call). */
CONSUMER_API jclass ConsumerStringClass(JNIEnv *env);

#endif
