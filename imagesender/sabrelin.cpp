// The image sender's natives: they exist so that its class binds, and do
// nothing.
#include <jni.h>

#if defined(MORVANT_JNI_HEADERS)
#include "org_tessaline_sabrelin_Sabrelin.h"  // each definition checked against Java's
#endif

extern "C" {

JNIEXPORT void JNICALL Java_org_tessaline_sabrelin_Sabrelin_Sabrelin_1init(JNIEnv *, jobject) {}

JNIEXPORT void JNICALL Java_org_tessaline_sabrelin_Sabrelin_Sabrelin_1sendImage(JNIEnv *, jobject,
                                                                                jintArray, jint,
                                                                                jint) {}

}  // extern "C"
