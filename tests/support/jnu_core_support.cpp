// Natives of JnuCoreTest: throwing and calling by name from a Java caller's
// native frame, under -Xcheck:jni.
#include <jni.h>

#include <string>

#include <morvant/jnu.h>

namespace {

// In the order of JnuCoreTest.THROWN.
void(JNICALL *const throwers[])(JNIEnv *, const char *) = {
    JNU_ThrowNullPointerException,
    JNU_ThrowArrayIndexOutOfBoundsException,
    JNU_ThrowOutOfMemoryError,
    JNU_ThrowIllegalArgumentException,
    JNU_ThrowIllegalAccessError,
    JNU_ThrowIllegalAccessException,
    JNU_ThrowInternalError,
    JNU_ThrowNoSuchFieldException,
    JNU_ThrowNoSuchMethodException,
    JNU_ThrowClassNotFoundException,
    JNU_ThrowNumberFormatException,
    JNU_ThrowIOException,
    JNU_ThrowNoSuchFieldError,
    JNU_ThrowNoSuchMethodError,
    JNU_ThrowStringIndexOutOfBoundsException,
    JNU_ThrowInstantiationException,
};

// Written with slashes, the form in which JNI looks up classes.
constexpr const char *Fixture = "org/tessaline/morvant/tests/fixtures/CallFixture";

// Unlike a plain conversion, this accepts a null string and yields null chars, so Java can test a
// throw without a message.
struct Utf {
    Utf(JNIEnv *env, jstring s)
        : env(env), s(s), chars(s != nullptr ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
    ~Utf() {
        // This also runs after the natives below have thrown. ReleaseStringUTFChars is one of the
        // few JNI functions allowed while an exception is pending.
        if (chars != nullptr) env->ReleaseStringUTFChars(s, chars);
    }
    JNIEnv *env;
    jstring s;
    const char *chars;
};

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_JnuCoreTest_throwNamed(JNIEnv *env, jclass,
                                                                               jint which,
                                                                               jstring message) {
    Utf m(env, message);
    // which indexes the table directly and must be from 0 to 15: 0 throws NullPointerException, 15
    // InstantiationException.
    throwers[which](env, m.chars);
}

JNIEXPORT void JNICALL Java_org_tessaline_morvant_tests_JnuCoreTest_throwByName(JNIEnv *env, jclass,
                                                                                jstring name,
                                                                                jstring message) {
    Utf n(env, name);
    Utf m(env, message);
    JNU_ThrowByName(env, n.chars, m.chars);
}

// Calls CallFixture.sI(n) by name; its exception, if any, stays for the caller.
JNIEXPORT jint JNICALL Java_org_tessaline_morvant_tests_JnuCoreTest_callStaticInt(JNIEnv *env,
                                                                                  jclass, jint n) {
    // The signature returns an int, so the i member is the one to read. If an exception is
    // pending, Java never sees this value.
    return JNU_CallStaticMethodByName(env, nullptr, Fixture, "sI", "(I)I", n).i;
}

// Many calls, constructions and instance calls in one native frame, each
// result deleted: what the library creates for itself must not pile up.
JNIEXPORT jstring JNICALL Java_org_tessaline_morvant_tests_JnuCoreTest_manyCalls(JNIEnv *env,
                                                                                 jclass,
                                                                                 jint times) {
    jstring last = nullptr;
    for (jint k = 0; k < times; ++k) {
        jboolean thrown = JNI_FALSE;
        // Drops the previous round's result. In the first round last is null, for which
        // DeleteLocalRef does nothing.
        env->DeleteLocalRef(last);
        jstring text = static_cast<jstring>(
            JNU_CallStaticMethodByName(env, &thrown, Fixture, "sL", "(I)Ljava/lang/String;", k).l);
        // last already names a deleted reference here, so null is returned and the exception
        // carries the failure.
        if (thrown) return nullptr;
        jobject obj = JNU_NewObjectByName(env, Fixture, "(Ljava/lang/String;)V", text);
        // Deleted before obj is tested, so the failing path releases it too; DeleteLocalRef is
        // allowed with an exception pending. At most two of this loop's own references are alive
        // at once.
        env->DeleteLocalRef(text);
        if (obj == nullptr) return nullptr;
        last = static_cast<jstring>(
            JNU_CallMethodByName(env, &thrown, obj, "toString", "()Ljava/lang/String;").l);
        env->DeleteLocalRef(obj);
        if (thrown) return nullptr;
    }
    // Only the last round's string survives: with times 3 it comes from the object built from
    // sL(2). With times 0 or less the result is null.
    return last;
}

}  // extern "C"
