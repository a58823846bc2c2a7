#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jvm.h"

namespace morvant::test {
namespace {
JavaVM *theVm = nullptr;
JNIEnv *theEnv = nullptr;
}  // namespace

JavaVM *Vm() {
    return theVm;
}
JNIEnv *MainEnv() {
    return theEnv;
}

void SetSystemProperty(JNIEnv *env, const char *key, const char *value) {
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
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Thrown TakeException(JNIEnv *env) {
    Thrown t;
    jthrowable e = env->ExceptionOccurred();
    if (e == nullptr) return t;
    env->ExceptionClear();
    jclass cls = env->GetObjectClass(e);
    jclass classClass = env->FindClass("java/lang/Class");
    jmethodID getName = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, getName));
    t.className = JavaString(env, name);
    for (auto &c : t.className) c = c == '.' ? '/' : c;
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID getMessage = env->GetMethodID(throwable, "getMessage", "()Ljava/lang/String;");
    auto message = static_cast<jstring>(env->CallObjectMethod(e, getMessage));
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
        if (const char *extra = std::getenv("MORVANT_TEST_JVM_OPTION")) options.push_back(extra);
        std::vector<JavaVMOption> vmOptions;
        for (auto &o : options) vmOptions.push_back({const_cast<char *>(o.c_str()), nullptr});
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(vmOptions.size());
        args.options = vmOptions.data();
        args.ignoreUnrecognized = JNI_FALSE;
        void *env = nullptr;
        if (JNI_CreateJavaVM(&morvant::test::theVm, &env, &args) != JNI_OK) {
            std::fprintf(stderr, "cannot create the JVM\n");
            return 2;
        }
        morvant::test::theEnv = static_cast<JNIEnv *>(env);
    }
    return RUN_ALL_TESTS();
}
