/*
 * Machine-dependent JNI definitions for Windows, 32-bit (i686) and 64-bit
 * (x86-64), used with the JDK's own jni.h when cross-building morvant.dll.
 * The JNI calling convention is the standard call on 32-bit Windows and the
 * one x64 convention on 64-bit Windows, where __stdcall means nothing; jint
 * is the 32-bit long of the Windows data model on both.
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
