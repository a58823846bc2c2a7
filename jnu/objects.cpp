// Object helpers: array copy, instance test by class name, equals, and the
// monitor methods wait, notify and notifyAll.
#include <morvant/jnu.h>

#include <atomic>

#include "scoped.h"

using morvant::jnu::LocalRef;

namespace {

// Method IDs of java/lang/Object, looked up on first use. Threads racing on
// an empty slot all look up and store the same ID; a failed lookup leaves the
// slot empty so that the next call tries again.
std::atomic<jmethodID> equalsMethodId{nullptr};
std::atomic<jmethodID> waitMethodId{nullptr};
std::atomic<jmethodID> notifyMethodId{nullptr};
std::atomic<jmethodID> notifyAllMethodId{nullptr};

// The slot's method ID, or null with the exception of the failed step pending.
jmethodID ObjectMethod(JNIEnv *env, std::atomic<jmethodID> &slot, const char *name,
                       const char *sig) {
    if (jmethodID id = slot.load(std::memory_order_acquire)) return id;
    jclass object = JNU_ClassObject(env);
    if (object == nullptr) return nullptr;
    jmethodID id = env->GetMethodID(object, name, sig);
    if (id != nullptr) slot.store(id, std::memory_order_release);
    return id;
}

// The monitor helpers: the null test first, so that a null object never
// causes a lookup; the Java method's own exception stays pending.
template <typename... Args>
void CallMonitorMethod(JNIEnv *env, jobject object, const char *nullMessage,
                       std::atomic<jmethodID> &slot, const char *name, const char *sig,
                       Args... args) {
    if (object == nullptr) {
        JNU_ThrowNullPointerException(env, nullMessage);
        return;
    }
    if (jmethodID id = ObjectMethod(env, slot, name, sig)) env->CallVoidMethod(object, id, args...);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNU_CopyObjectArray(JNIEnv *env, jobjectArray dst, jobjectArray src,
                                           jint count) {
    if (env->EnsureLocalCapacity(1) < 0) return -1;
    // The caller vouches for lengths and element types. Should an access fail
    // all the same (an index past either end, an element the destination
    // cannot hold), the copy stops with its exception pending: the JNI allows
    // no further access then, and a huge count would raise one per index.
    // Each element goes before the check of its store, by hand.
    for (jint i = 0; i < count; ++i) {
        jobject element = env->GetObjectArrayElement(src, i);
        if (element == nullptr && env->ExceptionCheck()) return 0;
        env->SetObjectArrayElement(dst, i, element);
        env->DeleteLocalRef(element);
        if (env->ExceptionCheck()) return 0;
    }
    return 0;
}

JNIEXPORT void *JNICALL JNU_GetEnv(JavaVM *vm, jint version) {
    // GetEnv stores null for a thread that is not attached or a version it
    // does not support; its status adds nothing to that.
    void *env = nullptr;
    vm->GetEnv(&env, version);
    return env;
}

JNIEXPORT jint JNICALL JNU_IsInstanceOfByName(JNIEnv *env, jobject object, const char *className) {
    if (env->EnsureLocalCapacity(1) < 0) return -1;
    jclass found = env->FindClass(className);
    if (found == nullptr) return -1;
    const LocalRef<jclass> cls(env, found);
    return env->IsInstanceOf(object, cls) ? 1 : 0;
}

JNIEXPORT jboolean JNICALL JNU_Equals(JNIEnv *env, jobject object1, jobject object2) {
    // Without the method ID no call is made: false, with the lookup's
    // exception pending for the caller to test.
    jmethodID id = ObjectMethod(env, equalsMethodId, "equals", "(Ljava/lang/Object;)Z");
    return id != nullptr ? env->CallBooleanMethod(object1, id, object2) : JNI_FALSE;
}

JNIEXPORT void JNICALL JNU_MonitorWait(JNIEnv *env, jobject object, jlong timeout) {
    CallMonitorMethod(env, object, "JNU_MonitorWait argument", waitMethodId, "wait", "(J)V",
                      timeout);
}

JNIEXPORT void JNICALL JNU_Notify(JNIEnv *env, jobject object) {
    CallMonitorMethod(env, object, "JNU_Notify argument", notifyMethodId, "notify", "()V");
}

JNIEXPORT void JNICALL JNU_NotifyAll(JNIEnv *env, jobject object) {
    CallMonitorMethod(env, object, "JNU_NotifyAll argument", notifyAllMethodId, "notifyAll", "()V");
}

}  // extern "C"
