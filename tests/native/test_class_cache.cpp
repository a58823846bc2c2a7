// The four cached core classes.
#include <thread>

#include <morvant/jnu.h>
#include "interposer.h"
#include "jvm.h"

namespace morvant::test {
namespace {

using ClassTest = JvmTest;

// An accessor under test together with the class that it must return.
struct Accessor {
    const char *name;
    jclass (*get)(JNIEnv *);
    const char *className;
};

const Accessor Accessors[] = {
    {"JNU_ClassString", JNU_ClassString, "java/lang/String"},
    {"JNU_ClassClass", JNU_ClassClass, "java/lang/Class"},
    {"JNU_ClassObject", JNU_ClassObject, "java/lang/Object"},
    {"JNU_ClassThrowable", JNU_ClassThrowable, "java/lang/Throwable"},
};

// Needs a process in which these accessors have not run yet: a slot already filled would record no
// calls at all on the first use.
TEST_F(ClassTest, FirstUseLooksUpOnceAndLaterCallsMakeNoJniCall) {
    for (const auto &a : Accessors) {
        SCOPED_TRACE(a.name);
        // Made anew in each round and destroyed at its end, since just one interposer may be
        // active.
        Interposer ip(env_);
        jclass first = a.get(ip.Env());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ip.Texts(),
                  (std::vector<std::string>{"EnsureLocalCapacity(1)",
                                            std::string("FindClass(\"") + a.className + "\")",
                                            "NewGlobalRef(ref)", "DeleteLocalRef(ref)"}));
        // A local reference would be valid neither on another thread nor after this test's frame
        // is popped.
        EXPECT_EQ(env_->GetObjectRefType(first), JNIGlobalRefType);
        // Goes through the real environment, so the record is not touched.
        jclass expected = env_->FindClass(a.className);
        EXPECT_TRUE(env_->IsSameObject(first, expected));
        ip.Clear();
        jclass again = nullptr;
        // The second call comes from another thread, which must attach first because Env serves
        // attached threads, and must detach before it ends. The join makes the result ready to
        // read.
        std::thread([&] {
            JNIEnv *threadEnv = nullptr;
            Vm()->AttachCurrentThread(reinterpret_cast<void **>(&threadEnv), nullptr);
            again = a.get(ip.Env());
            Vm()->DetachCurrentThread();
        }).join();
        EXPECT_EQ(again, first);
        EXPECT_TRUE(ip.Calls().empty());
    }
}

TEST_F(ClassTest, RefusedCapacityLeavesTheSlotEmptyAndTheNextCallRetries) {
    Interposer ip(env_);
    ip.Fail("EnsureLocalCapacity", "java/lang/OutOfMemoryError");
    EXPECT_EQ(JNU_ClassObject(ip.Env()), nullptr);
    EXPECT_EQ(ip.Names(), std::vector<std::string>{"EnsureLocalCapacity"});
    // Takes the exception away as well, so that the retry can call FindClass.
    EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
    ip.Clear();
    // Fail covers one call by default, so this lookup reaches the JVM.
    EXPECT_NE(JNU_ClassObject(ip.Env()), nullptr);
    EXPECT_EQ(ip.Count("FindClass"), 1);
}

TEST_F(ClassTest, FailedLookupLeavesItsExceptionAndMakesNoGlobalReference) {
    Interposer ip(env_);
    ip.Fail("FindClass", "java/lang/NoClassDefFoundError");
    EXPECT_EQ(JNU_ClassThrowable(ip.Env()), nullptr);
    // The null reference is still passed to DeleteLocalRef, which JNI permits while the exception
    // is pending; NewGlobalRef is not called.
    EXPECT_EQ(ip.Texts(), (std::vector<std::string>{"EnsureLocalCapacity(1)",
                                                    "FindClass(\"java/lang/Throwable\")",
                                                    "DeleteLocalRef(null)"}));
    EXPECT_EQ(TakeException(env_).className, "java/lang/NoClassDefFoundError");
    ip.Clear();
    // The failure was not cached: the same accessor succeeds once FindClass does.
    EXPECT_NE(JNU_ClassThrowable(ip.Env()), nullptr);
}

}  // namespace
}  // namespace morvant::test
