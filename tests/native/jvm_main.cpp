/*
 * Starts the one JVM that the tests share, then runs them. main fills theVm and theEnv before the
 * tests run, and Vm and MainEnv hand them out. JvmTest wraps a test in a local frame: SetUp pushes
 * it, and TearDown reports an exception that is still pending and pops the frame. TakeException,
 * JavaString and Hex turn Java results into plain C++ values for the tests to compare.
 */
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "jvm.h"

namespace morvant::test {
namespace {
// Null until main has started the JVM, and so throughout a run that just lists the tests.
JavaVM *theVm = nullptr;
JNIEnv *theEnv = nullptr;
}  // namespace

JavaVM *Vm() {
    return theVm;
}
JNIEnv *MainEnv() {
    return theEnv;
}

std::string JavaString(JNIEnv *env, jstring s) {
    const char *utf = env->GetStringUTFChars(s, nullptr);
    std::string out = utf;
    env->ReleaseStringUTFChars(s, utf);
    return out;
}

std::string Hex(const jvalue &v) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    std::string out;
    for (unsigned char b : bytes) {
        static const char digits[] = "0123456789abcdef";
        // High digit first: for 0xE9, 0xE9 >> 4 is 14 and gives 'e', then 0xE9 & 15 is 9 and gives
        // '9'.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Thrown TakeException(JNIEnv *env) {
    Thrown t;
    jthrowable e = env->ExceptionOccurred();
    if (e == nullptr) return t;
    // Cleared before the lookups below, since JNI does not allow FindClass or GetMethodID while an
    // exception is pending.
    env->ExceptionClear();
    jclass cls = env->GetObjectClass(e);
    jclass classClass = env->FindClass("java/lang/Class");
    jmethodID getName = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, getName));
    t.className = JavaString(env, name);
    // getName separates with dots: java.lang.String becomes java/lang/String, the form that
    // FindClass takes.
    for (auto &c : t.className) c = c == '.' ? '/' : c;
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID getMessage = env->GetMethodID(throwable, "getMessage", "()Ljava/lang/String;");
    auto message = static_cast<jstring>(env->CallObjectMethod(e, getMessage));
    // A null message leaves hasMessage false, which tells it from an empty one.
    if (message != nullptr) {
        t.message = JavaString(env, message);
        t.hasMessage = true;
    }
    env->DeleteLocalRef(message);
    env->DeleteLocalRef(throwable);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(e);
    return t;
}

void JvmTest::SetUp() {
    env_ = MainEnv();
    ASSERT_NE(env_, nullptr);
    ASSERT_EQ(env_->PushLocalFrame(64), JNI_OK);
}

void JvmTest::TearDown() {
    if (env_->ExceptionCheck()) {
        // Printing the exception also clears it, so it does not leak into the next test.
        env_->ExceptionDescribe();
        ADD_FAILURE() << "a Java exception was left pending";
    }
    env_->PopLocalFrame(nullptr);
}

}  // namespace morvant::test

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (gtest_discover_tests at build time) needs no JVM.
    if (!::testing::GTEST_FLAG(list_tests)) {
        std::vector<std::string> options = {
            std::string("-Djava.class.path=") + MORVANT_TEST_CLASSPATH, "-Xss2m"};
        // A 32-bit process keeps room for the 2 GiB string of the decode
        // tests: the JVM's default heap reservation would take it.
        if (sizeof(void *) == 4) options.emplace_back("-Xmx128m");
#ifdef MORVANT_TEST_JVM_OPTIONS
        // The VM options of a cross-built tree's test JVMs.
        std::istringstream tuning(MORVANT_TEST_JVM_OPTIONS);
        // Splits at white space, so a single option cannot contain a space.
        for (std::string option; tuning >> option;) options.push_back(option);
#endif
        // Taken whole as one option, without splitting, and added after the others.
        if (const char *extra = std::getenv("MORVANT_TEST_JVM_OPTION")) options.push_back(extra);
        if (!morvant::test::StartJvm(options, &morvant::test::theVm, &morvant::test::theEnv)) {
            std::fprintf(stderr, "cannot create the JVM\n");
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
