#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jvm.h"

namespace morvant::test {
namespace {
JavaVM *the_vm = nullptr;
JNIEnv *the_env = nullptr;
}  // namespace

JavaVM *vm() { return the_vm; }
JNIEnv *main_env() { return the_env; }

void set_system_property(JNIEnv *env, const char *key, const char *value) {
    jclass system = env->FindClass("java/lang/System");
    jstring k = env->NewStringUTF(key);
    if (value != nullptr) {
        jmethodID set = env->GetStaticMethodID(
            system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
        jstring v = env->NewStringUTF(value);
        env->DeleteLocalRef(env->CallStaticObjectMethod(system, set, k, v));
        env->DeleteLocalRef(v);
    } else {
        jmethodID clear =
            env->GetStaticMethodID(system, "clearProperty", "(Ljava/lang/String;)Ljava/lang/String;");
        env->DeleteLocalRef(env->CallStaticObjectMethod(system, clear, k));
    }
    env->DeleteLocalRef(k);
    env->DeleteLocalRef(system);
}

std::string java_string(JNIEnv *env, jstring s) {
    const char *utf = env->GetStringUTFChars(s, nullptr);
    std::string out = utf;
    env->ReleaseStringUTFChars(s, utf);
    return out;
}

std::string hex(const jvalue &v) {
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

Thrown take_exception(JNIEnv *env) {
    Thrown t;
    jthrowable e = env->ExceptionOccurred();
    if (e == nullptr) return t;
    env->ExceptionClear();
    jclass cls = env->GetObjectClass(e);
    jclass class_class = env->FindClass("java/lang/Class");
    jmethodID get_name = env->GetMethodID(class_class, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, get_name));
    t.class_name = java_string(env, name);
    for (auto &c : t.class_name) c = c == '.' ? '/' : c;
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID get_message = env->GetMethodID(throwable, "getMessage", "()Ljava/lang/String;");
    auto message = static_cast<jstring>(env->CallObjectMethod(e, get_message));
    if (message != nullptr) {
        t.message = java_string(env, message);
        t.has_message = true;
    }
    env->DeleteLocalRef(message);
    env->DeleteLocalRef(throwable);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(class_class);
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(e);
    return t;
}

void JvmTest::SetUp() {
    env_ = main_env();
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
        std::vector<std::string> options = {std::string("-Djava.class.path=") + MORVANT_TEST_CLASSPATH,
                                            "-Xss2m"};
        if (const char *extra = std::getenv("MORVANT_TEST_JVM_OPTION")) options.push_back(extra);
        std::vector<JavaVMOption> vm_options;
        for (auto &o : options) vm_options.push_back({const_cast<char *>(o.c_str()), nullptr});
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(vm_options.size());
        args.options = vm_options.data();
        args.ignoreUnrecognized = JNI_FALSE;
        void *env = nullptr;
        if (JNI_CreateJavaVM(&morvant::test::the_vm, &env, &args) != JNI_OK) {
            std::fprintf(stderr, "cannot create the JVM\n");
            return 2;
        }
        morvant::test::the_env = static_cast<JNIEnv *>(env);
    }
    return RUN_ALL_TESTS();
}
