// Natives of FieldFatalCases (child JVMs that end in FatalError) and of
// ObjectHelpers (the field, object and diagnostic functions driven from Java
// under -Xcheck:jni).
#include <jni.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <morvant/jnu.h>
#include "interposer.h"
#include "stderr_capture.h"

namespace {

// Copies the characters into a std::string and releases them before returning, so the result needs
// no clean-up and a temporary's c_str() lasts through the call it is passed to. s must not be
// null.
std::string Utf(JNIEnv *env, jstring s) {
    const char *chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars != nullptr ? chars : "";
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// The eight bytes of a jvalue as one long, byte 0 lowest.
jlong Bits(const jvalue &v) {
    // Unsigned bytes keep a value such as 0xFF from being sign-extended when it is combined with
    // out below.
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    jlong out = 0;
    // Runs from byte 7 down so that byte 0 is shifted in last. With bytes 34 12 and six zeros
    // (hex), out is 0 until i is 1, then 0x12, then 0x1234. The shift is done unsigned so that a
    // high bit moving into the sign position does no harm.
    for (int i = 7; i >= 0; --i)
        out = static_cast<jlong>((static_cast<unsigned long long>(out) << 8) | bytes[i]);
    return out;
}

// A field access as Java describes it: on obj, or static on the class named
// className when obj is null.
struct Access {
    // Only obj and className may be null: name and sig are converted unconditionally. A null
    // className becomes an empty string, which goes unused when obj is set. The strings are
    // copies, but obj is the caller's own reference, so an Access must not outlive the native
    // call.
    Access(JNIEnv *env, jobject obj, jstring className, jstring name, jstring sig)
        : obj(obj),
          className(className != nullptr ? Utf(env, className) : ""),
          name(Utf(env, name)),
          sig(Utf(env, sig)) {}
    jobject obj;
    std::string className, name, sig;

    // env is a parameter and not a member, so the strings can be read through the JVM's own
    // environment while the access itself goes through an interposed one. flag may be null and is
    // passed on as it is.
    jvalue Get(JNIEnv *env, jboolean *flag) const {
        return obj != nullptr ? JNU_GetFieldByName(env, flag, obj, name.c_str(), sig.c_str())
                              : JNU_GetStaticFieldByName(env, flag, className.c_str(), name.c_str(),
                                                         sig.c_str());
    }
    // A is deduced from the caller's argument, so the type handed to the library is fixed at
    // compile time while sig is known only at run time. The setters below rely on Java passing a
    // matching sig, such as "J" with a jlong.
    template <typename A>
    void Set(JNIEnv *env, jboolean *flag, A value) const {
        if (obj != nullptr)
            JNU_SetFieldByName(env, flag, obj, name.c_str(), sig.c_str(), value);
        else
            JNU_SetStaticFieldByName(env, flag, className.c_str(), name.c_str(), sig.c_str(),
                                     value);
    }
};

// What f writes on standard error, as a Java byte array.
template <typename F>
jbyteArray StandardErrorOf(JNIEnv *env, F f) {
    // f has finished by the time this returns, so an exception it raised is seen by the check that
    // follows.
    const std::string out = morvant::test::StandardErrorOf(f);
    // NewByteArray must not be called with an exception pending. The captured text is dropped and
    // Java sees the exception instead.
    if (env->ExceptionCheck()) return nullptr;
    // Raw bytes are returned, so no encoding is assumed for the output. If f writes nothing the
    // array is empty; null means that an exception is pending.
    jbyteArray bytes = env->NewByteArray(static_cast<jsize>(out.size()));
    if (bytes != nullptr) {
        env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()),
                                reinterpret_cast<const jbyte *>(out.data()));
    }
    return bytes;
}

}  // namespace

extern "C" {

// ---- FieldFatalCases ----------------------------------------------------------

// The library is shown "I" wherever it passes sig, so the lookup finds the
// int field while the library dispatches on sig; set passes an int.
JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_FieldFatalCases_access(
    JNIEnv *env, jclass, jobject obj, jstring className, jstring name, jstring sig, jboolean set) {
    // The strings are read through the plain env, before any substitution is set up.
    const Access a(env, obj, className, name, sig);
    // Initialised on the first call only, with that call's env; later calls hand their
    // substitution to the same object.
    static auto *interposer = new morvant::test::Interposer(env);  // lives until the JVM dies
    interposer->Substitute(a.sig, "I");
    if (set)
        a.Set(interposer->Env(), nullptr, 1);
    else
        a.Get(interposer->Env(), nullptr);
}

// ---- ObjectHelpers ------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_getField(
    JNIEnv *env, jclass, jobject obj, jstring className, jstring name, jstring sig) {
    jboolean flag = JNI_FALSE;
    const jvalue v = Access(env, obj, className, name, sig).Get(env, &flag);
    // -1 stands for a raised flag. A field whose eight bytes are all ones, such as a long of -1,
    // gives the same result, so a test has to use other values to tell them apart.
    return flag ? -1 : Bits(v);
}

JNIEXPORT jobject JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_getObjectField(
    JNIEnv *env, jclass, jobject obj, jstring className, jstring name, jstring sig) {
    // A reference is returned through the l member, since its bits as a long would mean nothing to
    // Java.
    return Access(env, obj, className, name, sig).Get(env, nullptr).l;
}

JNIEXPORT jboolean JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_setIntField(
    JNIEnv *env, jclass, jobject obj, jstring className, jstring name, jstring sig, jint value) {
    // Starts as true, so a false result shows that the library itself cleared the flag. The other
    // setters do the same.
    jboolean flag = JNI_TRUE;
    Access(env, obj, className, name, sig).Set(env, &flag, value);
    return flag;
}

JNIEXPORT jboolean JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_setLongField(
    JNIEnv *env, jclass, jobject obj, jstring className, jstring name, jstring sig, jlong value) {
    jboolean flag = JNI_TRUE;
    // value is passed as a 64-bit jlong, so sig must be "J".
    Access(env, obj, className, name, sig).Set(env, &flag, value);
    return flag;
}

JNIEXPORT jboolean JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_setDoubleField(
    JNIEnv *env, jclass, jobject obj, jstring className, jstring name, jstring sig, jdouble value) {
    jboolean flag = JNI_TRUE;
    // value is passed as a jdouble, so sig must be "D".
    Access(env, obj, className, name, sig).Set(env, &flag, value);
    return flag;
}

JNIEXPORT jboolean JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_setObjectField(
    JNIEnv *env, jclass, jobject obj, jstring className, jstring name, jstring sig, jobject value) {
    jboolean flag = JNI_TRUE;
    // A null from Java is still passed with the type jobject, at full pointer width.
    Access(env, obj, className, name, sig).Set(env, &flag, value);
    return flag;
}

JNIEXPORT jint JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_copyObjectArray(
    JNIEnv *env, jclass, jobjectArray dst, jobjectArray src, jint count) {
    return JNU_CopyObjectArray(env, dst, src, count);
}

JNIEXPORT jint JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_isInstanceOfByName(
    JNIEnv *env, jclass, jobject obj, jstring className) {
    // The library's jint goes back unconverted, so a result other than 0 and 1 would stay visible
    // to the test.
    return JNU_IsInstanceOfByName(env, obj, Utf(env, className).c_str());
}

JNIEXPORT jboolean JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_equals(JNIEnv *env,
                                                                                 jclass, jobject a,
                                                                                 jobject b) {
    return JNU_Equals(env, a, b);
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_monitorWait(JNIEnv *env,
                                                                                  jclass,
                                                                                  jobject obj,
                                                                                  jlong timeout) {
    // Object.wait requires the calling thread to own the monitor of obj. Nothing here enters it,
    // so the Java caller must already be synchronized on obj; the same goes for the two notify
    // natives.
    JNU_MonitorWait(env, obj, timeout);
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_notifyOne(JNIEnv *env, jclass,
                                                                                jobject obj) {
    JNU_Notify(env, obj);
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_notifyAllOf(JNIEnv *env,
                                                                                  jclass,
                                                                                  jobject obj) {
    JNU_NotifyAll(env, obj);
}

JNIEXPORT jstring JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_toStringOf(JNIEnv *env,
                                                                                    jclass,
                                                                                    jobject obj) {
    return JNU_ToString(env, obj);
}

JNIEXPORT jbyteArray JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_printString(
    JNIEnv *env, jclass, jstring label, jstring s) {
    // Converted outside the lambda, so the capture surrounds nothing but the library's own call.
    const std::string l = Utf(env, label);
    return StandardErrorOf(env, [&] { JNU_PrintString(env, l.c_str(), s); });
}

JNIEXPORT jbyteArray JNICALL Java_org_tessaline_morvant_tests_ObjectHelpers_printClass(
    JNIEnv *env, jclass, jstring label, jobject obj) {
    const std::string l = Utf(env, label);
    return StandardErrorOf(env, [&] { JNU_PrintClass(env, l.c_str(), obj); });
}

}  // extern "C"
