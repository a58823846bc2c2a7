// Natives through which the Java tests read and steer a recording engine
// library, found by the same path that the bridge loaded it from.
#include <jni.h>

#include <string>

#include "dynlib.h"
#include "value_passing.h"

namespace {

// Holds the string's modified UTF-8 characters for one scope. The pointer from GetStringUTFChars
// is valid only until the destructor releases it, so nothing may keep chars beyond the Utf
// object's life.
struct Utf {
    Utf(JNIEnv *env, jstring s) : env(env), s(s), chars(env->GetStringUTFChars(s, nullptr)) {}
    ~Utf() { env->ReleaseStringUTFChars(s, chars); }
    JNIEnv *env;
    jstring s;
    const char *chars;
};

// Loads the module by path on each call and looks name up in it, so no handle or symbol is cached
// between natives. A missing symbol gives null with an AssertionError pending; callers must then
// return without making further JNI calls.
void *EngineSymbol(JNIEnv *env, jstring path, const char *name) {
    Utf p(env, path);
    auto module = morvant::platform::LoadModule(p.chars);
    void *symbol = morvant::platform::FindSymbol(module, name);
    if (symbol == nullptr) {
        jclass error = env->FindClass("java/lang/AssertionError");
        // The temporary string lives until the end of this full expression, so its characters stay
        // valid throughout ThrowNew.
        env->ThrowNew(error, (std::string("recording engine lacks ") + name).c_str());
    }
    return symbol;
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_org_tessaline_morvant_tests_EngineProbe_log(JNIEnv *env, jclass,
                                                                           jstring path) {
    // The cast fixes the signature by hand. The lookup goes by name alone, so a changed parameter
    // or return type in the engine would still compile and link here.
    auto fn = reinterpret_cast<const char *(*)()>(EngineSymbol(env, path, "RecLog"));
    // NewStringUTF copies the text into a Java string, so later engine calls cannot change what
    // the test got. Null means the AssertionError is pending.
    return fn != nullptr ? env->NewStringUTF(fn()) : nullptr;
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_EngineProbe_reset(JNIEnv *env, jclass,
                                                                          jstring path) {
    auto fn = reinterpret_cast<void (*)()>(EngineSymbol(env, path, "RecReset"));
    // With no result to return, a missing entry point shows only as the pending exception.
    if (fn != nullptr) fn();
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_EngineProbe_setResult(JNIEnv *env, jclass,
                                                                              jstring path,
                                                                              jstring entry,
                                                                              jint value) {
    auto fn =
        reinterpret_cast<void (*)(const char *, int)>(EngineSymbol(env, path, "RecSetResult"));
    // This comes before the conversion of entry because GetStringUTFChars must not be called while
    // an exception is pending.
    if (fn == nullptr) return;
    Utf e(env, entry);
    // The engine sees the name only for the duration of this call; e releases it on return.
    fn(e.chars, value);
}

JNIEXPORT jstring JNICALL Java_org_tessaline_morvant_tests_EngineProbe_reread(JNIEnv *env, jclass,
                                                                              jstring path) {
    auto fn = reinterpret_cast<const char *(*)()>(EngineSymbol(env, path, "RecReread"));
    return fn != nullptr ? env->NewStringUTF(fn()) : nullptr;
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_EngineProbe_setSlots(JNIEnv *env, jclass,
                                                                             jstring path,
                                                                             jint slots) {
    auto fn = reinterpret_cast<void (*)(int)>(EngineSymbol(env, path, "RecSetSlots"));
    if (fn != nullptr) fn(slots);
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_EngineProbe_setStringValues(JNIEnv *env,
                                                                                    jclass,
                                                                                    jstring path,
                                                                                    jboolean on) {
    auto fn = reinterpret_cast<void (*)(int)>(EngineSymbol(env, path, "RecSetStringValues"));
    // Maps the jboolean to exactly 1 or 0 for the engine's int parameter.
    if (fn != nullptr) fn(on ? 1 : 0);
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_EngineProbe_setLengths(JNIEnv *env, jclass,
                                                                               jstring path,
                                                                               jboolean on) {
    auto fn = reinterpret_cast<void (*)(int)>(EngineSymbol(env, path, "RecSetLengths"));
    if (fn != nullptr) fn(on ? 1 : 0);
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_EngineProbe_storeOnGet(JNIEnv *env, jclass,
                                                                               jstring path,
                                                                               jboolean store,
                                                                               jint value) {
    auto fn = reinterpret_cast<void (*)(int, int)>(EngineSymbol(env, path, "RecStoreOnGet"));
    // The value is passed along even when store is false, as 0 and value.
    if (fn != nullptr) fn(store ? 1 : 0, value);
}

JNIEXPORT jboolean JNICALL
Java_org_tessaline_morvant_tests_EngineProbe_valueSharesTheIntsSlot(JNIEnv *, jclass) {
    // Answered from the bridge's own constant, so it needs no path and loads no engine.
    return morvant::bridge::Passing == morvant::bridge::ValuePassing::SameSlot ? JNI_TRUE
                                                                               : JNI_FALSE;
}

}  // extern "C"
