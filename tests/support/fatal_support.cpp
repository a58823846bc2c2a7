// Natives of FatalCases, the main class of child JVMs that end in FatalError.
// After FatalCases.substitute the library gets an interposing JNIEnv that
// shows the JVM a substitute string, for signatures no lookup accepts.
#include <jni.h>

#include <string>

#include "interposer.h"
#include <morvant/jnu.h>

namespace {

// Lives until the child JVM dies.
morvant::test::Interposer *interposer = nullptr;

JNIEnv *library_env(JNIEnv *env) { return interposer != nullptr ? interposer->env() : env; }

std::string utf(JNIEnv *env, jstring s) {
    const char *chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars != nullptr ? chars : "";
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_FatalCases_substitute(JNIEnv *env, jclass,
                                                                              jstring from,
                                                                              jstring to) {
    if (interposer == nullptr) interposer = new morvant::test::Interposer(env);
    interposer->substitute(utf(env, from), utf(env, to));
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_FatalCases_callStatic(
    JNIEnv *env, jclass, jstring class_name, jstring name, jstring sig, jobject arg) {
    JNU_CallStaticMethodByName(library_env(env), nullptr, utf(env, class_name).c_str(),
                               utf(env, name).c_str(), utf(env, sig).c_str(), arg);
}

namespace {
jvalue call_v(JNIEnv *env, jobject obj, const char *name, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    jvalue r = JNU_CallMethodByNameV(env, nullptr, obj, name, sig, args);
    va_end(args);
    return r;
}
}  // namespace

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_FatalCases_callInstance(
    JNIEnv *env, jclass, jobject obj, jstring name, jstring sig, jobject arg, jboolean via_va_list) {
    const std::string n = utf(env, name);
    const std::string s = utf(env, sig);
    if (via_va_list) {
        call_v(library_env(env), obj, n.c_str(), s.c_str(), arg);
    } else {
        JNU_CallMethodByName(library_env(env), nullptr, obj, n.c_str(), s.c_str(), arg);
    }
}

}  // extern "C"
