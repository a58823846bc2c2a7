// The ABI check's own test library: exports of the shapes libmorvant's have, built as
// recorded and in variants (MORVANT_ABI_*) that the check must pass or refuse.
#include <jni.h>

extern "C" {

// A type of the library's own that callers see through a pointer.
struct AbiFixtureRange {
    jint start;
#ifdef MORVANT_ABI_TYPE_CHANGED
    jlong length;
#else
    jint length;
#endif
};

#ifdef MORVANT_ABI_RETURN_CHANGED
JNIEXPORT jlong JNICALL JNU_GetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                           const char *name, const char *signature) {
    jlong result = 0;
#else
JNIEXPORT jvalue JNICALL JNU_GetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                            const char *name, const char *signature) {
    jvalue result{};
#endif
    jclass cls = env->GetObjectClass(obj);
    if (hasException != nullptr) {
        *hasException = cls == nullptr || env->GetFieldID(cls, name, signature) == nullptr;
    }
    return result;
}

#ifdef MORVANT_ABI_PARAMETER_WIDENED
JNIEXPORT jint JNICALL JNU_CopyObjectArray(JNIEnv *env, jobjectArray dst, jobjectArray src,
                                           jlong count) {
#else
JNIEXPORT jint JNICALL JNU_CopyObjectArray(JNIEnv *env, jobjectArray dst, jobjectArray src,
                                           jint count) {
#endif
    for (jint i = 0; i < count; i++) {
        env->SetObjectArrayElement(dst, i, env->GetObjectArrayElement(src, i));
    }
    return 0;
}

JNIEXPORT jint JNICALL JNU_RangeEnd(const AbiFixtureRange *range) {
    return range->start + static_cast<jint>(range->length);
}

#ifndef MORVANT_ABI_REMOVED
JNIEXPORT void *JNICALL JNU_GetEnv(JavaVM *vm, jint version) {
    void *env = nullptr;
    return vm->GetEnv(&env, version) == JNI_OK ? env : nullptr;
}
#endif

#ifdef MORVANT_ABI_ADDED
JNIEXPORT jboolean JNICALL JNU_IsSameObject(JNIEnv *env, jobject object1, jobject object2) {
    return env->IsSameObject(object1, object2);
}
#endif
}
