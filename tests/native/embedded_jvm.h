// How a test or benchmark process starts its JVM and sets a system property
// in it: one way for the native tests, the benchmarks and the soak run.
#ifndef MORVANT_TESTS_EMBEDDED_JVM_H
#define MORVANT_TESTS_EMBEDDED_JVM_H

#include <jni.h>

#include <string>
#include <vector>

namespace morvant::test {

// Creates the process's JVM with these options (unrecognised ones refused);
// false when it cannot.
inline bool StartJvm(const std::vector<std::string> &options, JavaVM **vm, JNIEnv **env) {
    std::vector<JavaVMOption> vmOptions;
    for (const auto &o : options) vmOptions.push_back({const_cast<char *>(o.c_str()), nullptr});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    void *created = nullptr;
    if (JNI_CreateJavaVM(vm, &created, &args) != JNI_OK) return false;
    *env = static_cast<JNIEnv *>(created);
    return true;
}

// System.setProperty, or System.clearProperty when value is null; fixes the
// platform encoding for a process whose library has not converted yet. An
// exception it throws stays pending.
inline void SetSystemProperty(JNIEnv *env, const char *key, const char *value) {
    jclass system = env->FindClass("java/lang/System");
    jstring k = env->NewStringUTF(key);
    if (value != nullptr) {
        jmethodID set = env->GetStaticMethodID(
            system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
        jstring v = env->NewStringUTF(value);
        env->DeleteLocalRef(env->CallStaticObjectMethod(system, set, k, v));
        env->DeleteLocalRef(v);
    } else {
        jmethodID clear = env->GetStaticMethodID(system, "clearProperty",
                                                 "(Ljava/lang/String;)Ljava/lang/String;");
        env->DeleteLocalRef(env->CallStaticObjectMethod(system, clear, k));
    }
    env->DeleteLocalRef(k);
    env->DeleteLocalRef(system);
}

}  // namespace morvant::test

#endif
