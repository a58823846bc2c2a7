/*
 * Machine-dependent JNI definitions for 32-bit Windows (i686), used with the
 * JDK's own jni.h when cross-building morvant.dll. The JNI calling convention
 * on this target is the standard call; jint is the 32-bit long of the
 * Windows data model.
 */
#ifndef MORVANT_WIN32_JNI_MD_H
#define MORVANT_WIN32_JNI_MD_H

#ifndef JNIEXPORT
#define JNIEXPORT __declspec(dllexport)
#endif
#ifndef JNIIMPORT
#define JNIIMPORT __declspec(dllimport)
#endif
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif /* MORVANT_WIN32_JNI_MD_H */
