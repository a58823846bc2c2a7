// Process-wide global references to four core classes, looked up on first use.
#include <morvant/jnu.h>

#include <atomic>

namespace {

std::atomic<jclass> stringClass{nullptr};
std::atomic<jclass> classClass{nullptr};
std::atomic<jclass> objectClass{nullptr};
std::atomic<jclass> throwableClass{nullptr};

jclass CachedClass(JNIEnv *env, std::atomic<jclass> &slot, const char *name) {
    if (jclass cls = slot.load(std::memory_order_acquire)) return cls;
    if (env->EnsureLocalCapacity(1) < 0) return nullptr;
    jclass local = env->FindClass(name);
    // A failed lookup leaves its exception pending: no further call but the
    // (permitted) deletion of the null reference.
    auto global = local != nullptr ? static_cast<jclass>(env->NewGlobalRef(local)) : nullptr;
    env->DeleteLocalRef(local);
    if (global == nullptr) return nullptr;
    // Threads racing on first use all get the one reference that won; the
    // losers drop theirs.
    jclass expected = nullptr;
    if (!slot.compare_exchange_strong(expected, global, std::memory_order_acq_rel)) {
        env->DeleteGlobalRef(global);
        return expected;
    }
    return global;
}

}  // namespace

extern "C" {

JNIEXPORT jclass JNICALL JNU_ClassString(JNIEnv *env) {
    return CachedClass(env, stringClass, "java/lang/String");
}

JNIEXPORT jclass JNICALL JNU_ClassClass(JNIEnv *env) {
    return CachedClass(env, classClass, "java/lang/Class");
}

JNIEXPORT jclass JNICALL JNU_ClassObject(JNIEnv *env) {
    return CachedClass(env, objectClass, "java/lang/Object");
}

JNIEXPORT jclass JNICALL JNU_ClassThrowable(JNIEnv *env) {
    return CachedClass(env, throwableClass, "java/lang/Throwable");
}

}  // extern "C"
