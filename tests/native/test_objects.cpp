// Object helpers and diagnostics: array copy, JNIEnv of a thread, instance
// test, equals, the monitor methods, toString and the lines on standard error.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <morvant/jnu.h>
#include "interposer.h"
#include "jvm.h"
#include "stderr_capture.h"

namespace morvant::test {
namespace {

using Texts = std::vector<std::string>;

// What a first lookup of java.lang.Object costs: a local reference is found, made global so that
// it can be kept, and deleted.
const Texts ObjectClassLookup = {"EnsureLocalCapacity(1)", "FindClass(\"java/lang/Object\")",
                                 "NewGlobalRef(ref)", "DeleteLocalRef(ref)"};

// The first list is taken by value, so appending to it leaves a shared constant such as
// ObjectClassLookup as it was.
Texts Concat(Texts a, const Texts &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The helpers call through env_ and not through an Interposer's environment, so what they do does
// not show up in the recorded calls that the tests compare.
class ObjectsTest : public JvmTest {
  protected:
    // A null entry becomes a null element. Each string's local reference is deleted once it is
    // stored, so the array is the one reference left to the caller.
    jobjectArray Strings(std::vector<const char *> texts) {
        jclass stringClass = env_->FindClass("java/lang/String");
        auto array = env_->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            jstring s = texts[i] != nullptr ? env_->NewStringUTF(texts[i]) : nullptr;
            env_->SetObjectArrayElement(array, static_cast<jsize>(i), s);
            env_->DeleteLocalRef(s);
        }
        env_->DeleteLocalRef(stringClass);
        return array;
    }

    std::vector<std::string> Contents(jobjectArray array) {
        std::vector<std::string> out;
        for (jsize i = 0; i < env_->GetArrayLength(array); ++i) {
            auto s = static_cast<jstring>(env_->GetObjectArrayElement(array, i));
            // A null element gets a text of its own, to tell it from an empty string.
            out.push_back(s != nullptr ? JavaString(env_, s) : "<null>");
            env_->DeleteLocalRef(s);
        }
        return out;
    }

    jobject NewObject() {
        jclass cls = env_->FindClass("java/lang/Object");
        jobject obj = env_->NewObject(cls, env_->GetMethodID(cls, "<init>", "()V"));
        env_->DeleteLocalRef(cls);
        return obj;
    }
};

// ---- JNU_CopyObjectArray ----------------------------------------------------

TEST_F(ObjectsTest, CopyObjectArrayCopiesTheFirstCountElementsInOrder) {
    struct Case {
        jint count;
        std::vector<std::string> after;
    };
    // The source is a, b, null, d, e. Counts of 0 and -1 must leave the destination untouched, 3
    // ends on the null element, and 5 goes on past it, which shows that a null does not end the
    // copy.
    const Case cases[] = {
        {0, {"v", "w", "x", "y", "z"}},
        {-1, {"v", "w", "x", "y", "z"}},
        {3, {"a", "b", "<null>", "y", "z"}},
        {5, {"a", "b", "<null>", "d", "e"}},
    };
    jobjectArray src = Strings({"a", "b", nullptr, "d", "e"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // A new destination for each case, since the copy before has overwritten the last one.
        jobjectArray dst = Strings({"v", "w", "x", "y", "z"});
        Interposer ip(env_);
        EXPECT_EQ(JNU_CopyObjectArray(ip.Env(), dst, src, c.count), 0);
        EXPECT_EQ(Contents(dst), c.after);
        // Room for one reference is enough because each element's reference is deleted before the
        // next is fetched. It is asked for even when the count is 0 or -1.
        Texts expected = {"EnsureLocalCapacity(1)"};
        // A count of 3 gives 1 + 4 + 4 + 5 = 14 calls: four for each of the first two elements and
        // five for the null one. For -1 the loop adds none.
        for (jint i = 0; i < c.count; ++i) {
            const std::string element = i == 2 ? "null" : "ref";
            expected.push_back("GetObjectArrayElement(ref, " + std::to_string(i) + ")");
            // A null element may be a failed access: only the check tells.
            if (i == 2) expected.push_back("ExceptionCheck()");
            expected.push_back("SetObjectArrayElement(ref, " + std::to_string(i) + ", " + element +
                               ")");
            expected.push_back("DeleteLocalRef(" + element + ")");
            expected.push_back("ExceptionCheck()");
        }
        EXPECT_EQ(ip.Texts(), expected);
    }
}

// An access that fails ends the copy with its exception pending: nothing but
// the element's deletion follows it, and a huge count costs one failure.
TEST_F(ObjectsTest, CopyObjectArrayStopsAtTheFirstFailedAccess) {
    struct Case {
        const char *what;
        std::vector<const char *> src, dst;
        jint count;
        const char *exception;
        Texts tail;  // the calls after the first element's
        std::vector<std::string> after;
    };
    // The first two cases fail on reading source element 1, so no store is tried. In the last one
    // the read of "b" succeeds and the store fails, so its reference must still be deleted. With
    // INT32_MAX the call list also proves that the loop stops at once.
    const Case cases[] = {
        {"past the source",
         {"a"},
         {"v", "w", "x"},
         3,
         "java/lang/ArrayIndexOutOfBoundsException",
         {"GetObjectArrayElement(ref, 1)", "ExceptionCheck()"},
         {"a", "w", "x"}},
        {"huge count",
         {"a"},
         {"v", "w"},
         INT32_MAX,
         "java/lang/ArrayIndexOutOfBoundsException",
         {"GetObjectArrayElement(ref, 1)", "ExceptionCheck()"},
         {"a", "w"}},
        {"past the destination",
         {"a", "b"},
         {"v"},
         2,
         "java/lang/ArrayIndexOutOfBoundsException",
         {"GetObjectArrayElement(ref, 1)", "SetObjectArrayElement(ref, 1, ref)",
          "DeleteLocalRef(ref)", "ExceptionCheck()"},
         {"a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jobjectArray src = Strings(c.src);
        jobjectArray dst = Strings(c.dst);
        Interposer ip(env_);
        // The answer is 0 although an exception is pending: -1 is kept for refused capacity, as
        // the next test shows. A caller learns of a failed access from the exception.
        EXPECT_EQ(JNU_CopyObjectArray(ip.Env(), dst, src, c.count), 0);
        Texts expected = {"EnsureLocalCapacity(1)", "GetObjectArrayElement(ref, 0)",
                          "SetObjectArrayElement(ref, 0, ref)", "DeleteLocalRef(ref)",
                          "ExceptionCheck()"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(ip.Texts(), expected);
        // Taken before Contents runs, since its JNI calls are not allowed with an exception
        // pending.
        EXPECT_EQ(TakeException(env_).className, c.exception);
        EXPECT_EQ(Contents(dst), c.after);
    }
}

TEST_F(ObjectsTest, CopyObjectArrayWithoutLocalRoomCopiesNothing) {
    jobjectArray src = Strings({"a", "b"});
    jobjectArray dst = Strings({"v", "w"});
    Interposer ip(env_);
    ip.Fail("EnsureLocalCapacity", "java/lang/OutOfMemoryError");
    // Here nothing was copied and the answer is -1, unlike a failure in the middle of the copy,
    // which answers 0.
    EXPECT_EQ(JNU_CopyObjectArray(ip.Env(), dst, src, 2), -1);
    EXPECT_EQ(ip.Texts(), Texts{"EnsureLocalCapacity(1)"});
    EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
    EXPECT_EQ(Contents(dst), (std::vector<std::string>{"v", "w"}));
}

// ---- JNU_GetEnv -------------------------------------------------------------

TEST_F(ObjectsTest, GetEnvGivesTheAttachedThreadsEnvironmentAndNullOtherwise) {
    EXPECT_EQ(JNU_GetEnv(Vm(), JNI_VERSION_1_6), static_cast<void *>(env_));
    EXPECT_EQ(JNU_GetEnv(Vm(), 0x00ff0000), nullptr);  // a version no JVM has

    // Starts as its own address, which is not null, so the null expected below can come only from
    // JNU_GetEnv.
    void *unattached = &unattached;
    void *attached = nullptr;
    void *own = nullptr;
    // One new thread asks before and after attaching itself. AttachCurrentThread's own answer is
    // the value to compare with, and the join makes all three variables safe to read afterwards.
    std::thread([&] {
        unattached = JNU_GetEnv(Vm(), JNI_VERSION_1_6);
        Vm()->AttachCurrentThread(&own, nullptr);
        attached = JNU_GetEnv(Vm(), JNI_VERSION_1_6);
        // An attached native thread must detach before it ends.
        Vm()->DetachCurrentThread();
    }).join();
    EXPECT_EQ(unattached, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(attached, own);
}

// ---- JNU_IsInstanceOfByName -------------------------------------------------

TEST_F(ObjectsTest, IsInstanceOfByNameAnswersOneZeroOrMinusOne) {
    struct Case {
        const char *what;
        bool nullObject;
        const char *className;
        const char *refuse;
        jint answer;
        Texts texts;
        const char *exception;  // or empty
    };
    // A null object counts as an instance of any class, as JNI's IsInstanceOf has it, so that case
    // answers 1 even for Integer. The two failures answer -1, and neither has a DeleteLocalRef
    // because no class reference was obtained.
    const Case cases[] = {
        {"own class",
         false,
         "java/lang/String",
         nullptr,
         1,
         {"EnsureLocalCapacity(1)", "FindClass(\"java/lang/String\")", "IsInstanceOf(ref, ref)",
          "DeleteLocalRef(ref)"},
         ""},
        {"interface",
         false,
         "java/lang/CharSequence",
         nullptr,
         1,
         {"EnsureLocalCapacity(1)", "FindClass(\"java/lang/CharSequence\")",
          "IsInstanceOf(ref, ref)", "DeleteLocalRef(ref)"},
         ""},
        {"unrelated class",
         false,
         "java/lang/Integer",
         nullptr,
         0,
         {"EnsureLocalCapacity(1)", "FindClass(\"java/lang/Integer\")", "IsInstanceOf(ref, ref)",
          "DeleteLocalRef(ref)"},
         ""},
        {"null object",
         true,
         "java/lang/Integer",
         nullptr,
         1,
         {"EnsureLocalCapacity(1)", "FindClass(\"java/lang/Integer\")", "IsInstanceOf(null, ref)",
          "DeleteLocalRef(ref)"},
         ""},
        {"missing class",
         false,
         "no/such/Kind",
         nullptr,
         -1,
         {"EnsureLocalCapacity(1)", "FindClass(\"no/such/Kind\")"},
         "java/lang/NoClassDefFoundError"},
        {"refused capacity",
         false,
         "java/lang/String",
         "EnsureLocalCapacity",
         -1,
         {"EnsureLocalCapacity(1)"},
         "java/lang/OutOfMemoryError"},
    };
    jstring text = env_->NewStringUTF("text");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Interposer ip(env_);
        // A case without a refused function runs against the JVM as it is; its failure, if it has
        // one, is real.
        if (c.refuse != nullptr) ip.Fail(c.refuse, "java/lang/OutOfMemoryError");
        EXPECT_EQ(JNU_IsInstanceOfByName(ip.Env(), c.nullObject ? nullptr : text, c.className),
                  c.answer);
        EXPECT_EQ(ip.Texts(), c.texts);
        // An empty name stands for no exception, so the answers 1 and 0 must leave nothing
        // pending.
        EXPECT_EQ(TakeException(env_).className, c.exception);
    }
}

// ---- JNU_Equals -------------------------------------------------------------

TEST_F(ObjectsTest, EqualsCallsEqualsAndLooksTheMethodUpOnce) {
    jstring a = env_->NewStringUTF("abc");
    jstring b = env_->NewStringUTF("abc");
    jstring other = env_->NewStringUTF("abd");
    // Two objects with the same text: a true answer must then come from the Java method and not
    // from comparing references.
    ASSERT_FALSE(env_->IsSameObject(a, b));
    Interposer ip(env_);
    EXPECT_EQ(JNU_Equals(ip.Env(), a, b), JNI_TRUE);
    // The full list holds for a first call only, when neither the class nor the method has been
    // looked up yet.
    EXPECT_EQ(ip.Texts(),
              Concat(ObjectClassLookup, {"GetMethodID(ref, \"equals\", \"(Ljava/lang/Object;)Z\")",
                                         "CallBooleanMethodV(ref, ref, ref)"}));
    // Forgets the recorded calls, not what the library has looked up, so the next two comparisons
    // must show the bare call and nothing else.
    ip.Clear();
    EXPECT_EQ(JNU_Equals(ip.Env(), a, other), JNI_FALSE);
    // A null argument is not answered by the library itself: it goes to the Java method, which
    // gives the second call counted below.
    EXPECT_EQ(JNU_Equals(ip.Env(), a, nullptr), JNI_FALSE);
    EXPECT_EQ(ip.Names(), (Texts{"CallBooleanMethodV", "CallBooleanMethodV"}));
}

TEST_F(ObjectsTest, EqualsWithoutTheMethodMakesNoCallAndTriesAgainNextTime) {
    jstring a = env_->NewStringUTF("abc");
    Interposer ip(env_);
    // Without the class of Object there is no lookup.
    ip.Fail("EnsureLocalCapacity", "java/lang/OutOfMemoryError");
    // The object is compared with itself, so false can only mean that the lookup failed; the
    // exception tells it from a real inequality.
    EXPECT_EQ(JNU_Equals(ip.Env(), a, a), JNI_FALSE);
    EXPECT_EQ(ip.Texts(), Texts{"EnsureLocalCapacity(1)"});
    EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
    ip.Clear();
    ip.Fail("GetMethodID", "java/lang/NoSuchMethodError");
    EXPECT_EQ(JNU_Equals(ip.Env(), a, a), JNI_FALSE);
    EXPECT_EQ(ip.Count("GetMethodID"), 1);
    EXPECT_EQ(ip.Count("CallBooleanMethodV"), 0);
    EXPECT_EQ(TakeException(env_).className, "java/lang/NoSuchMethodError");
    ip.Clear();
    // Neither failure was remembered as a result: the method is looked up once more and the call
    // goes through.
    EXPECT_EQ(JNU_Equals(ip.Env(), a, a), JNI_TRUE);
    EXPECT_EQ(ip.Count("GetMethodID"), 1);
}

// ---- Monitor methods --------------------------------------------------------

struct MonitorFunction {
    // Also the start of the message for a null object, as in "JNU_Notify argument".
    const char *name;
    void (*call)(JNIEnv *, jobject);
    const char *method;
    const char *sig;
};
// JNU_MonitorWait takes a timeout besides, so a lambda brings it to the common signature. Its 1
// millisecond lets a test that really waits return without a notify.
const MonitorFunction MonitorFunctions[] = {
    {"JNU_MonitorWait", [](JNIEnv *env, jobject obj) { JNU_MonitorWait(env, obj, 1); }, "wait",
     "(J)V"},
    {"JNU_Notify", JNU_Notify, "notify", "()V"},
    {"JNU_NotifyAll", JNU_NotifyAll, "notifyAll", "()V"},
};

TEST_F(ObjectsTest, MonitorFunctionsRefuseANullObjectBeforeAnyLookup) {
    for (const auto &f : MonitorFunctions) {
        SCOPED_TRACE(f.name);
        Interposer ip(env_);
        f.call(ip.Env(), nullptr);
        EXPECT_EQ(ip.Count("GetMethodID"), 0);
        EXPECT_EQ(ip.Count("FindClass"), 1);  // the exception's own class only
        Thrown t = TakeException(env_);
        EXPECT_EQ(t.className, "java/lang/NullPointerException");
        EXPECT_EQ(t.message, std::string(f.name) + " argument");
    }
}

TEST_F(ObjectsTest, MonitorFunctionsLookTheirMethodUpOnceAndCallIt) {
    jobject lock = NewObject();
    for (const auto &f : MonitorFunctions) {
        SCOPED_TRACE(f.name);
        // wait, notify and notifyAll demand that the caller owns the monitor; without this they
        // would throw IllegalMonitorStateException.
        ASSERT_EQ(env_->MonitorEnter(lock), JNI_OK);
        Interposer ip(env_);
        f.call(ip.Env(), lock);
        f.call(ip.Env(), lock);
        EXPECT_FALSE(env_->ExceptionCheck());
        EXPECT_EQ(ip.Count("GetMethodID"), 1);
        EXPECT_EQ(ip.Count("CallVoidMethodV"), 2);
        Texts texts = ip.Texts();
        // Guards the index below, which would wrap around on a shorter list.
        ASSERT_GE(texts.size(), 3u);
        // The last three calls must be the lookup and then the two method calls, so the lookup
        // stands third from the end. What comes before it is left unchecked.
        EXPECT_EQ(texts[texts.size() - 3],
                  "GetMethodID(ref, \"" + std::string(f.method) + "\", \"" + f.sig + "\")");
        env_->MonitorExit(lock);
    }
}

TEST_F(ObjectsTest, MonitorFunctionsLeaveTheJavaMethodsExceptionPending) {
    jobject lock = NewObject();  // its monitor is not held
    for (const auto &f : MonitorFunctions) {
        SCOPED_TRACE(f.name);
        // Goes straight through env_, since only the exception matters and no calls are compared.
        f.call(env_, lock);
        EXPECT_EQ(TakeException(env_).className, "java/lang/IllegalMonitorStateException");
    }
}

TEST_F(ObjectsTest, FailedMethodLookupMakesNoCallAndIsRetried) {
    jobject lock = NewObject();
    // Held across the whole loop: a wait gives the monitor up while it waits and has it again when
    // it returns.
    ASSERT_EQ(env_->MonitorEnter(lock), JNI_OK);
    for (const auto &f : MonitorFunctions) {
        SCOPED_TRACE(f.name);
        Interposer ip(env_);
        ip.Fail("GetMethodID", "java/lang/NoSuchMethodError");
        f.call(ip.Env(), lock);
        EXPECT_EQ(ip.Count("CallVoidMethodV"), 0);
        EXPECT_EQ(TakeException(env_).className, "java/lang/NoSuchMethodError");
        // The refusal applied to one lookup, so this call looks again and succeeds: two lookups in
        // all, but a single method call.
        f.call(ip.Env(), lock);
        EXPECT_FALSE(env_->ExceptionCheck());
        EXPECT_EQ(ip.Count("GetMethodID"), 2);
        EXPECT_EQ(ip.Count("CallVoidMethodV"), 1);
    }
    env_->MonitorExit(lock);
}

TEST_F(ObjectsTest, MonitorWaitWithATimeoutReturnsWithoutANotify) {
    jobject lock = NewObject();
    ASSERT_EQ(env_->MonitorEnter(lock), JNI_OK);
    // Java takes a timeout of 0 as no limit, so the 20 has to arrive as given.
    JNU_MonitorWait(env_, lock, 20);  // a timeout lost on the way would wait forever
    EXPECT_FALSE(env_->ExceptionCheck());
    env_->MonitorExit(lock);
}

// Waiters on lock, each attached on a thread of its own, waiting (with a
// timeout far beyond the test's) until notified says they were woken on
// purpose. Each counts itself ready while it holds the monitor, so that a
// thread that holds the monitor and sees them all ready knows they all wait.
TEST_F(ObjectsTest, NotifyAndNotifyAllWakeWaiters) {
    // JNU_Notify gets one waiter because notify wakes a single thread; a second would sleep on and
    // hold up the join. JNU_NotifyAll gets three, so that waking just one of them would show.
    struct Case {
        const char *name;
        void (*wake)(JNIEnv *, jobject);
        int waiters;
    };
    const Case cases[] = {{"JNU_Notify", JNU_Notify, 1}, {"JNU_NotifyAll", JNU_NotifyAll, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A global reference, because a local one is valid only in the thread that made it and the
        // waiters use the lock in theirs.
        jobject lock = env_->NewGlobalRef(NewObject());
        std::atomic<int> ready{0};
        std::atomic<bool> notified{false};
        std::atomic<int> wokenByNotify{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < c.waiters; ++i) {
            threads.emplace_back([&] {
                JNIEnv *env = nullptr;
                Vm()->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr);
                env->MonitorEnter(lock);
                ++ready;
                JNU_MonitorWait(env, lock, 3600 * 1000);
                // A thread that woke before notified was set, for whatever reason, is not counted,
                // and neither is one whose wait threw.
                if (notified && !env->ExceptionCheck()) ++wokenByNotify;
                // The wait has taken the monitor back before returning, so it must be released
                // here.
                env->MonitorExit(lock);
                Vm()->DetachCurrentThread();
            });
        }
        // The loop is left with the monitor held, and it is released only after the wake. While a
        // waiter is still to come, the monitor must be given up on each round or that waiter could
        // never enter.
        for (;;) {
            env_->MonitorEnter(lock);
            if (ready == c.waiters) break;
            env_->MonitorExit(lock);
            std::this_thread::yield();
        }
        // Set before the wake and under the monitor, so that a woken thread cannot find it still
        // false.
        notified = true;
        c.wake(env_, lock);
        EXPECT_FALSE(env_->ExceptionCheck());
        env_->MonitorExit(lock);
        // Joined only after the monitor is released: a woken thread needs it to return from its
        // wait.
        for (auto &t : threads) t.join();
        EXPECT_EQ(wokenByNotify, c.waiters);
        env_->DeleteGlobalRef(lock);
    }
}

// ---- JNU_ToString -----------------------------------------------------------

TEST_F(ObjectsTest, ToStringOfNullIsTheStringNULL) {
    Interposer ip(env_);
    auto s = JNU_ToString(ip.Env(), nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(JavaString(env_, s), "NULL");
    EXPECT_EQ(env_->GetStringLength(s), 4);
    // The text is made directly, without looking up a class or a method.
    EXPECT_EQ(ip.Texts(), Texts{"NewStringUTF(\"NULL\")"});
}

TEST_F(ObjectsTest, ToStringCallsTheObjectsToString) {
    jclass cls = env_->FindClass("org/tessaline/morvant/tests/fixtures/CallFixture");
    jobject obj = env_->NewObject(cls, env_->GetMethodID(cls, "<init>", "()V"));
    jstring s = JNU_ToString(env_, obj);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(env_->GetObjectRefType(s), JNILocalRefType);
    EXPECT_EQ(JavaString(env_, s), "CallFixture fixture");
    // A class is an object like any other, so its own toString answers, with dots where JNI names
    // have slashes.
    EXPECT_EQ(JavaString(env_, JNU_ToString(env_, cls)),
              "class org.tessaline.morvant.tests.fixtures.CallFixture");
}

TEST_F(ObjectsTest, FailedToStringGivesNullWithTheExceptionPending) {
    jobject obj = NewObject();
    Interposer ip(env_);
    ip.Fail("CallObjectMethodV", "java/lang/IllegalStateException");
    // The null means a failure here, since a null object gives the text "NULL" instead.
    EXPECT_EQ(JNU_ToString(ip.Env(), obj), nullptr);
    EXPECT_EQ(TakeException(env_).className, "java/lang/IllegalStateException");
}

// ---- Lines on standard error --------------------------------------------------

TEST_F(ObjectsTest, PrintFunctionsWriteOneLineOnStandardError) {
    jstring abc = env_->NewStringUTF("abc");
    struct Case {
        const char *what;
        void (*print)(JNIEnv *, const char *, jstring);
        jstring arg;
        const char *line;
    };
    // Gives JNU_PrintClass the parameter types of JNU_PrintString, so that one table can hold
    // both.
    auto printClass = [](JNIEnv *env, const char *hdr, jstring s) { JNU_PrintClass(env, hdr, s); };
    // The two functions word a null argument differently: "is NULL" for a string and "object is
    // NULL" for an object. For an object it is the class that is printed, not the object's text.
    const Case cases[] = {
        {"null string", JNU_PrintString, nullptr, "label: is NULL\n"},
        {"string", JNU_PrintString, abc, "label: abc\n"},
        {"null object", printClass, nullptr, "label: object is NULL\n"},
        {"object", printClass, abc, "label: class java.lang.String\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StandardErrorOf([&] { c.print(env_, "label", c.arg); }), c.line);
        EXPECT_FALSE(env_->ExceptionCheck());
    }
}

TEST_F(ObjectsTest, PrintStringWritesNothingWhenTheStringCannotBeConverted) {
    jstring abc = env_->NewStringUTF("abc");
    Interposer ip(env_);
    ip.Fail("EnsureLocalCapacity", "java/lang/OutOfMemoryError", 0, -1);
    // Not even the label is written, so a failed conversion cannot be taken for the "is NULL" line
    // of a null string.
    EXPECT_EQ(StandardErrorOf([&] { JNU_PrintString(ip.Env(), "label", abc); }), "");
    EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
}

// The toString of the class fails: the line says the text is null, and the
// only calls after the failed one are those allowed with an exception pending.
TEST_F(ObjectsTest, PrintClassWhoseToStringFailsPrintsIsNull) {
    jstring abc = env_->NewStringUTF("abc");
    Interposer ip(env_);
    ip.Fail("CallObjectMethodV", "java/lang/IllegalStateException");
    // The same line that JNU_PrintString writes for a null string, not the "object is NULL" of a
    // null object.
    EXPECT_EQ(StandardErrorOf([&] { JNU_PrintClass(ip.Env(), "label", abc); }), "label: is NULL\n");
    Texts names = ip.Names();
    // What happens before the failure is not compared; the list is cut just behind the failed
    // call.
    auto failed = std::find(names.begin(), names.end(), "CallObjectMethodV");
    ASSERT_NE(failed, names.end());
    EXPECT_EQ(Texts(failed + 1, names.end()),
              (Texts{"DeleteLocalRef", "ExceptionCheck", "DeleteLocalRef", "DeleteLocalRef"}));
    EXPECT_EQ(TakeException(env_).className, "java/lang/IllegalStateException");
}

}  // namespace
}  // namespace morvant::test
