// The peer of the native conversions: the JNI calls that the library's fast
// paths make, around simdutf's Latin-1 kernels (third_party/simdutf), in the
// Latin-1 and the windows-1252 modes. A benchmark dependency only.
#ifndef MORVANT_BENCH_BENCH_PEER_H
#define MORVANT_BENCH_BENCH_PEER_H

#include <jni.h>

#include <string>

namespace morvant::bench::peer {

// As JNU_GetStringPlatformChars in the mode: GetStringLength, GetStringCritical,
// one malloc (length plus one, at least 4), the narrowing, ReleaseStringCritical.
// Units the mode cannot hold become '?'. Null when the JVM gives no characters
// or no memory is left.
const char *PlatformChars(JNIEnv *env, jstring str, bool windows1252);
void ReleasePlatformChars(const char *chars);

// As JNU_NewStringPlatform in the mode: the length, a buffer of 512 units on
// the stack or one from the heap, the widening, NewString.
jstring NewStringPlatform(JNIEnv *env, const char *str, bool windows1252);

// The kernels simdutf chose for this processor ("icelake", "haswell", ...).
std::string Implementation();

}  // namespace morvant::bench::peer

#endif
