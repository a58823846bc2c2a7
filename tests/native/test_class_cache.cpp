// The four cached core classes.
#include <thread>

#include "interposer.h"
#include <morvant/jnu.h>
#include "jvm.h"

namespace morvant::test {
namespace {

using ClassTest = JvmTest;

struct Accessor {
    const char *name;
    jclass (*get)(JNIEnv *);
    const char *class_name;
};

const Accessor accessors[] = {
    {"JNU_ClassString", JNU_ClassString, "java/lang/String"},
    {"JNU_ClassClass", JNU_ClassClass, "java/lang/Class"},
    {"JNU_ClassObject", JNU_ClassObject, "java/lang/Object"},
    {"JNU_ClassThrowable", JNU_ClassThrowable, "java/lang/Throwable"},
};

TEST_F(ClassTest, FirstUseLooksUpOnceAndLaterCallsMakeNoJniCall) {
    for (const auto &a : accessors) {
        SCOPED_TRACE(a.name);
        Interposer ip(env_);
        jclass first = a.get(ip.env());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ip.texts(), (std::vector<std::string>{
                                  "EnsureLocalCapacity(1)",
                                  std::string("FindClass(\"") + a.class_name + "\")",
                                  "NewGlobalRef(ref)", "DeleteLocalRef(ref)"}));
        EXPECT_EQ(env_->GetObjectRefType(first), JNIGlobalRefType);
        jclass expected = env_->FindClass(a.class_name);
        EXPECT_TRUE(env_->IsSameObject(first, expected));
        ip.clear();
        jclass again = nullptr;
        std::thread([&] {
            JNIEnv *thread_env = nullptr;
            vm()->AttachCurrentThread(reinterpret_cast<void **>(&thread_env), nullptr);
            again = a.get(ip.env());
            vm()->DetachCurrentThread();
        }).join();
        EXPECT_EQ(again, first);
        EXPECT_TRUE(ip.calls().empty());
    }
}

TEST_F(ClassTest, RefusedCapacityLeavesTheSlotEmptyAndTheNextCallRetries) {
    Interposer ip(env_);
    ip.fail("EnsureLocalCapacity", "java/lang/OutOfMemoryError");
    EXPECT_EQ(JNU_ClassObject(ip.env()), nullptr);
    EXPECT_EQ(ip.names(), std::vector<std::string>{"EnsureLocalCapacity"});
    EXPECT_EQ(take_exception(env_).class_name, "java/lang/OutOfMemoryError");
    ip.clear();
    EXPECT_NE(JNU_ClassObject(ip.env()), nullptr);
    EXPECT_EQ(ip.count("FindClass"), 1);
}

TEST_F(ClassTest, FailedLookupLeavesItsExceptionAndMakesNoGlobalReference) {
    Interposer ip(env_);
    ip.fail("FindClass", "java/lang/NoClassDefFoundError");
    EXPECT_EQ(JNU_ClassThrowable(ip.env()), nullptr);
    EXPECT_EQ(ip.texts(), (std::vector<std::string>{"EnsureLocalCapacity(1)",
                                                    "FindClass(\"java/lang/Throwable\")",
                                                    "DeleteLocalRef(null)"}));
    EXPECT_EQ(take_exception(env_).class_name, "java/lang/NoClassDefFoundError");
    ip.clear();
    EXPECT_NE(JNU_ClassThrowable(ip.env()), nullptr);
}

}  // namespace
}  // namespace morvant::test
