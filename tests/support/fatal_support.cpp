// Natives of FatalCases, the main class of child JVMs that end in FatalError.
// After FatalCases.substitute the library gets an interposing JNIEnv that
// shows the JVM a substitute string, for signatures no lookup accepts.
#include <jni.h>

#include <cstring>
#include <string>

#include <morvant/jnu.h>
#include "interposer.h"

namespace {

// Lives until the child JVM dies.
morvant::test::Interposer *interposer = nullptr;

JNIEnv *LibraryEnv(JNIEnv *env) {
    return interposer != nullptr ? interposer->Env() : env;
}

std::string Utf(JNIEnv *env, jstring s) {
    const char *chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars != nullptr ? chars : "";
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// The result's eight bytes, as FatalCases prints them.
jlong Bytes(const jvalue &v) {
    jlong bytes;
    std::memcpy(&bytes, &v, sizeof bytes);
    return bytes;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_FatalCases_substitute(JNIEnv *env, jclass,
                                                                              jstring from,
                                                                              jstring to) {
    if (interposer == nullptr) interposer = new morvant::test::Interposer(env);
    interposer->Substitute(Utf(env, from), Utf(env, to));
}

JNIEXPORT jlong JNICALL Java_org_tessaline_morvant_tests_FatalCases_callStatic(
    JNIEnv *env, jclass, jstring className, jstring name, jstring sig, jobject arg) {
    return Bytes(JNU_CallStaticMethodByName(LibraryEnv(env), nullptr, Utf(env, className).c_str(),
                                            Utf(env, name).c_str(), Utf(env, sig).c_str(), arg));
}

namespace {
jvalue CallV(JNIEnv *env, jobject obj, const char *name, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    jvalue r = JNU_CallMethodByNameV(env, nullptr, obj, name, sig, args);
    va_end(args);
    return r;
}
}  // namespace

JNIEXPORT jlong JNICALL Java_org_tessaline_morvant_tests_FatalCases_callInstance(
    JNIEnv *env, jclass, jobject obj, jstring name, jstring sig, jobject arg, jboolean viaVaList) {
    const std::string n = Utf(env, name);
    const std::string s = Utf(env, sig);
    return Bytes(
        viaVaList ? CallV(LibraryEnv(env), obj, n.c_str(), s.c_str(), arg)
                  : JNU_CallMethodByName(LibraryEnv(env), nullptr, obj, n.c_str(), s.c_str(), arg));
}

}  // extern "C"
