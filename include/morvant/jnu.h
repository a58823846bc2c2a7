/*
 * JNI utility functions exported by libmorvant for any native code in the
 * process. Usable from C and C++.
 *
 * Conventions shared by every function here:
 *  - The first argument is the calling thread's JNIEnv (JNU_GetEnv excepted).
 *  - Failures are reported by a zero or null result with the Java exception of
 *    the failing JNI call left pending; functions that take an exception flag
 *    (a jboolean pointer, may be NULL) store ExceptionCheck's answer in it on
 *    every exit.
 *  - A jvalue result is zero in all eight bytes except the member that the
 *    signature's type character names. Read that member: after a Z, B, C or
 *    S call or field read, .i holds the narrow value's bytes where they lie,
 *    the low end of the int on a little-endian machine but its high end on a
 *    big-endian one (0xFF000000 for the byte -1 on s390x).
 *  - Objects returned are new local references owned by the caller; the class
 *    accessors return process-wide global references that must not be deleted.
 *  - Platform strings are NUL-terminated byte strings in the encoding named by
 *    the system property "sun.jnu.encoding", allocated by this library; give
 *    them back with JNU_ReleaseStringPlatformChars.
 */
#ifndef MORVANT_JNU_H
#define MORVANT_JNU_H

#include <jni.h>
#include <stdarg.h>

#if defined(MORVANT_BUILDING_LIBRARY)
#define JNU_API JNIEXPORT
#else
#define JNU_API JNIIMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Throwing by class name ------------------------------------------- */

/* Raises an exception of the named class (e.g. "java/lang/IOException") with
 * the message (NULL for none). If the class cannot be found, the exception
 * raised by the lookup stays pending instead; if it is not a Throwable,
 * IllegalArgumentException naming it. */
JNU_API void JNICALL JNU_ThrowByName(JNIEnv *env, const char *name, const char *msg);

JNU_API void JNICALL JNU_ThrowNullPointerException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowArrayIndexOutOfBoundsException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowOutOfMemoryError(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowIllegalArgumentException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowIllegalAccessError(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowIllegalAccessException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowInternalError(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowNoSuchFieldException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowNoSuchMethodException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowClassNotFoundException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowNumberFormatException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowIOException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowNoSuchFieldError(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowNoSuchMethodError(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowStringIndexOutOfBoundsException(JNIEnv *env, const char *msg);
JNU_API void JNICALL JNU_ThrowInstantiationException(JNIEnv *env, const char *msg);

/* ---- Calling and constructing by name --------------------------------- */

/* The return type is taken from the character after the ')' that ends the
 * parameter list (a class name in it may hold ')'); the matching member of
 * the result is filled. */
JNU_API jvalue JNU_CallStaticMethodByName(JNIEnv *env, jboolean *hasException,
                                          const char *className, const char *name,
                                          const char *signature, ...);
JNU_API jvalue JNU_CallMethodByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                    const char *name, const char *signature, ...);
JNU_API jvalue JNICALL JNU_CallMethodByNameV(JNIEnv *env, jboolean *hasException, jobject obj,
                                             const char *name, const char *signature, va_list args);
/* Returns the new object, or NULL with the exception pending. */
JNU_API jobject JNU_NewObjectByName(JNIEnv *env, const char *className, const char *constructorSig,
                                    ...);

/* ---- Cached core classes (global references, never deleted) ------------ */

JNU_API jclass JNICALL JNU_ClassString(JNIEnv *env);
JNU_API jclass JNICALL JNU_ClassClass(JNIEnv *env);
JNU_API jclass JNICALL JNU_ClassObject(JNIEnv *env);
JNU_API jclass JNICALL JNU_ClassThrowable(JNIEnv *env);

/* ---- Java strings <-> platform strings --------------------------------- */

/* Returns a platform string owned by the caller, or NULL on failure. The copy
 * flag, when given, always receives JNI_TRUE. */
JNU_API const char *JNICALL JNU_GetStringPlatformChars(JNIEnv *env, jstring jstr, jboolean *isCopy);
/* Frees a platform string; NULL is accepted. env and jstr are not used. */
JNU_API void JNICALL JNU_ReleaseStringPlatformChars(JNIEnv *env, jstring jstr, const char *str);
/* Returns a new Java string decoded from a NUL-terminated platform string
 * (not NULL), or NULL with an exception pending. A string no Java string can
 * hold (more than 2^31-1 units, or more than 2^30-1 with one above U+00FF)
 * gives OutOfMemoryError. */
JNU_API jstring JNICALL JNU_NewStringPlatform(JNIEnv *env, const char *str);

/* Compatibility aliases (cdecl, undecorated on 32-bit Windows). */
JNU_API const char *GetStringPlatformChars(JNIEnv *env, jstring jstr, jboolean *isCopy);
JNU_API jstring NewStringPlatform(JNIEnv *env, const char *str);

/* ---- Field access by name ---------------------------------------------- */

/* The signature's first character chooses the access: Z B C S I J F D, and
 * L or [ for references. A set takes one variable argument after the
 * signature, as the default argument promotions give it. */
JNU_API jvalue JNICALL JNU_GetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                          const char *name, const char *sig);
JNU_API void JNU_SetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj, const char *name,
                                const char *sig, ...);
JNU_API jvalue JNICALL JNU_GetStaticFieldByName(JNIEnv *env, jboolean *hasException,
                                                const char *className, const char *name,
                                                const char *sig);
JNU_API void JNU_SetStaticFieldByName(JNIEnv *env, jboolean *hasException, const char *className,
                                      const char *name, const char *sig, ...);

/* ---- Object helpers ---------------------------------------------------- */

/* Copies elements 0..count-1 of src into dst; 0, or -1 when no local
 * reference room can be had. An access that fails (an index past either
 * array's end, an element dst cannot hold) ends the copy: 0, with its
 * exception pending and the elements before it copied. */
JNU_API jint JNICALL JNU_CopyObjectArray(JNIEnv *env, jobjectArray dst, jobjectArray src,
                                         jint count);
/* The calling thread's JNIEnv, or NULL when it is not attached. */
JNU_API void *JNICALL JNU_GetEnv(JavaVM *vm, jint version);
/* 1 when obj is an instance of the named class, 0 when not, -1 on failure. */
JNU_API jint JNICALL JNU_IsInstanceOfByName(JNIEnv *env, jobject object, const char *className);
JNU_API jboolean JNICALL JNU_Equals(JNIEnv *env, jobject object1, jobject object2);

/* The caller holds the object's monitor, as Object.wait and notify require. */
JNU_API void JNICALL JNU_MonitorWait(JNIEnv *env, jobject object, jlong timeout);
JNU_API void JNICALL JNU_Notify(JNIEnv *env, jobject object);
JNU_API void JNICALL JNU_NotifyAll(JNIEnv *env, jobject object);

/* ---- Diagnostics (one line each on standard error) --------------------- */

/* The object's toString(), or the string "NULL" for a NULL object. */
JNU_API jstring JNICALL JNU_ToString(JNIEnv *env, jobject object);
JNU_API void JNICALL JNU_PrintString(JNIEnv *env, const char *hdr, jstring string);
JNU_API void JNICALL JNU_PrintClass(JNIEnv *env, const char *hdr, jobject object);

#ifdef __cplusplus
}
#endif

#endif /* MORVANT_JNU_H */
