// The engine natives that convert strings: call orders, failures part-way,
// what is allocated for the engine and that none of it is given back.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>

#include <morvant/jnu.h>
#include "dynlib.h"
#include "engine_handle.h"
#include "heap_probe.h"
#include "interposer.h"
#include "jvm.h"
#include "modified_utf8.h"
#include "org_tessaline_ihm_mediaplayer_WVLC_Morvant.h"

namespace morvant::test {
namespace {

// The recording engine's log, read through its own exports.
struct Recorder {
    // Loaded when the fixture is built, apart from the load made through the bridge. The tests
    // count on both reaching the same instance, or the log would not show the calls the natives
    // made.
    platform::ModuleHandle module = platform::LoadModule(MORVANT_RECENGINE);
    template <typename Fn>
    Fn Entry(const char *name) {
        // The cast is unchecked, so Fn has to match the export's real signature. The symbol is
        // looked up again on each use.
        return reinterpret_cast<Fn>(platform::FindSymbol(module, name));
    }
    // The engine's C string is copied here, so the result does not depend on what the engine does
    // with its buffer afterwards.
    std::string Log() { return Entry<const char *(*)()>("RecLog")(); }
    std::string Reread() { return Entry<const char *(*)()>("RecReread")(); }
    void Reset() { Entry<void (*)()>("RecReset")(); }
    void SetSlots(int n) { Entry<void (*)(int)>("RecSetSlots")(n); }
    // After this a variable's value is logged as the bytes it points to, not as a number. It must
    // be on before a string value is set and off while plain integers are passed.
    void StringValues() { Entry<void (*)(int)>("RecSetStringValues")(1); }
};

// JNI functions that may be called while an exception is pending.
const std::set<std::string> AllowedWhilePending = {
    "ExceptionCheck",     "ExceptionOccurred", "ExceptionClear",        "ExceptionDescribe",
    "DeleteLocalRef",     "DeleteGlobalRef",   "ReleaseStringUTFChars", "ReleaseStringCritical",
    "ReleaseStringChars", "MonitorExit",       "PushLocalFrame",        "PopLocalFrame"};

// The test bodies call the natives directly, mostly with an Interposer's JNIEnv to record the JNI
// calls, and then read what reached the engine from engine_. Arguments are built with the
// fixture's own env_, which keeps their creation out of the recorded calls.
class EngineStringsTest : public JvmTest {
  protected:
    void SetUp() override {
        JvmTest::SetUp();
        // Set before a native runs, so that platform strings are made in a single-byte encoding.
        // The byte counts below rest on it: "name" takes 4 bytes and a terminator, 5 in all.
        SetSystemProperty(env_, "sun.jnu.encoding", "Cp1252");
    }

    // Returns void because ASSERT_EQ leaves its function with a bare return. A failed assertion
    // therefore ends this helper, not the test body that called it.
    void LoadEngine() {
        ASSERT_EQ(MORVANT_NATIVE(LoadLibrary)(env_, nullptr, env_->NewStringUTF(MORVANT_RECENGINE)),
                  1);
        // Empties the log after loading, since the tests compare the whole text and some expect it
        // to be empty.
        engine_.Reset();
    }

    // Uses env_ even where the native gets an interposed JNIEnv, so no NewStringUTF appears in the
    // expected call lists.
    jstring Str(const char *utf) { return env_->NewStringUTF(utf); }

    // A null entry stays a null element: the array starts out filled with null and the index still
    // moves on. {"a", nullptr, "b"} sets slots 0 and 2 and leaves slot 1 alone.
    jobjectArray Array(std::initializer_list<const char *> elements) {
        jclass stringClass = env_->FindClass("java/lang/String");
        auto out = env_->NewObjectArray(static_cast<jsize>(elements.size()), stringClass, nullptr);
        jsize i = 0;
        for (const char *e : elements) {
            if (e != nullptr) env_->SetObjectArrayElement(out, i, Str(e));
            ++i;
        }
        return out;
    }

    Recorder engine_;
};

// The names of the calls after the (skip+1)-th call of function.
std::vector<std::string> CallsAfter(const Interposer &ip, const std::string &function, int skip) {
    auto names = ip.Names();
    auto it = names.begin();
    // Starting at -1 makes skip 0 stop just past the first match and skip 1 just past the second.
    // The step to the next name comes after the count, so the matching call itself is left out.
    // With too few matches the result is empty.
    for (int seen = -1; it != names.end() && seen < skip; ++it) seen += *it == function;
    return {it, names.end()};
}

TEST_F(EngineStringsTest, UnreachableEngineAnswersBeforeAnyJniCallOrAllocation) {
    MORVANT_REQUIRE_HEAP_PROBE();
    // Arguments are made before the probe and the interposer exist, so that both can be expected
    // to record nothing at all.
    jobjectArray options = Array({"a"});
    jstring s = Str("s");
    // Never loaded, then a failed load.
    for (const char *path : {static_cast<const char *>(nullptr), "/nonexistent/libnone.so"}) {
        SCOPED_TRACE(path != nullptr ? path : "never loaded");
        if (path != nullptr) {
            // A failed load is reported as 0 and must leave the natives answering -1, as they do
            // before a load.
            ASSERT_EQ(MORVANT_NATIVE(LoadLibrary)(env_, nullptr, Str(path)), 0);
        }
        Interposer ip(env_);
        HeapProbe heap;
        JNIEnv *env = ip.Env();
        EXPECT_EQ(MORVANT_NATIVE(Init)(env, nullptr, 1, 1, options), -1);
        EXPECT_EQ(MORVANT_NATIVE(AddTarget)(env, nullptr, 1, s, options, 1, 2, 3), -1);
        EXPECT_EQ(MORVANT_NATIVE(VariableSet)(env, nullptr, 1, s, 5), -1);
        EXPECT_EQ(MORVANT_NATIVE(VariableGet)(env, nullptr, 1, s), -1);
        EXPECT_EQ(MORVANT_NATIVE(VariableSetString)(env, nullptr, 1, s, s), -1);
        // Null arguments too: reachability comes first.
        EXPECT_EQ(MORVANT_NATIVE(Init)(env, nullptr, 1, 1, nullptr), -1);
        EXPECT_EQ(MORVANT_NATIVE(AddTarget)(env, nullptr, 1, nullptr, nullptr, 1, 2, 3), -1);
        EXPECT_EQ(MORVANT_NATIVE(VariableGet)(env, nullptr, 1, nullptr), -1);
        EXPECT_TRUE(ip.Calls().empty());
        EXPECT_TRUE(heap.Mallocs().empty());
    }
}

// Each string's length comes first: a modified UTF-8 form longer than the
// JNI's int length would reach the engine cut short.
TEST_F(EngineStringsTest, OptionsAreConvertedInOrderBeforeTheTarget) {
    LoadEngine();
    // The null in the middle shows that a null option keeps its place and does not shorten the
    // vector.
    jobjectArray options = Array({"a", nullptr, "b"});
    Interposer ip(env_);
    EXPECT_EQ(MORVANT_NATIVE(AddTarget)(ip.Env(), nullptr, 7, Str("t"), options, 3, 0, 0), 119);
    // A string element takes six calls from its fetch to the deletion of its reference. For the
    // null one only the fetch and an ExceptionCheck remain, the check telling a null element from
    // a failed fetch. The target comes last and has no DeleteLocalRef, because that reference
    // belongs to the caller.
    EXPECT_EQ(
        ip.Names(),
        (std::vector<std::string>{
            "GetArrayLength", "GetObjectArrayElement", "GetStringLength", "GetStringUTFLength",
            "GetStringUTFRegion", "ExceptionCheck", "DeleteLocalRef", "GetObjectArrayElement",
            "ExceptionCheck", "GetObjectArrayElement", "GetStringLength", "GetStringUTFLength",
            "GetStringUTFRegion", "ExceptionCheck", "DeleteLocalRef", "GetStringLength",
            "GetStringUTFLength", "GetStringUTFRegion", "ExceptionCheck"}));
    // Strings are logged as hex bytes: 74 is "t", 61 and 62 are "a" and "b". [3] is the vector's
    // slot count, and the 3 after the elements is the separate argument.
    EXPECT_EQ(engine_.Log(), "VLC_AddTarget 7 74 [3] 61 NULL 62 3 0 0\n");
}

// The sizes that decide whether a target fits: one byte up to U+007F but for
// U+0000, two up to U+07FF, three beyond, each surrogate on its own.
TEST(ModifiedUtf8Bytes, TakesTheJnisFormOfEachUnit) {
    // Both sides of each limit are covered: 0x7F and 0x80, 0x7FF and 0x800. As surrogates count
    // singly, a pair takes 3 + 3 = 6 bytes, where standard UTF-8 takes 4.
    const std::pair<jchar, std::size_t> units[] = {
        {0x0000, 2}, {0x0001, 1}, {0x007F, 1}, {0x0080, 2}, {0x07FF, 2},
        {0x0800, 3}, {0xD800, 3}, {0xDFFF, 3}, {0xFFFF, 3},
    };
    for (const auto &[unit, bytes] : units) {
        EXPECT_EQ(bridge::ModifiedUtf8Bytes(unit), bytes) << std::hex << unit;
    }
}

TEST_F(EngineStringsTest, StartUpOptionsAreConvertedInOrderAsPlatformStrings) {
    LoadEngine();
    jobjectArray options = Array({"a", nullptr});
    Interposer ip(env_);
    EXPECT_EQ(MORVANT_NATIVE(Init)(ip.Env(), nullptr, 7, 2, options), 118);
    // Unlike the target's options, these go through GetStringCritical, and no ExceptionCheck
    // follows a successful conversion. The critical section is closed before DeleteLocalRef, since
    // other JNI calls are not allowed inside it.
    EXPECT_EQ(ip.Names(), (std::vector<std::string>{"GetArrayLength", "GetObjectArrayElement",
                                                    "GetStringLength", "GetStringCritical",
                                                    "ReleaseStringCritical", "DeleteLocalRef",
                                                    "GetObjectArrayElement", "ExceptionCheck"}));
    EXPECT_EQ(engine_.Log(), "VLC_Init 7 2 [2] 61 NULL\n");
}

// The heap shows the order of the two platform strings: the value's buffer is
// taken first, and the engine gets that very buffer as the value.
TEST_F(EngineStringsTest, VariableStringIsConvertedBeforeTheName) {
    MORVANT_REQUIRE_HEAP_PROBE();
    LoadEngine();
    engine_.StringValues();
    HeapProbe heap;
    // Both strings are created while the probe is live, so the count of two below also depends on
    // the probe leaving out the JVM's own allocations.
    EXPECT_EQ(MORVANT_NATIVE(VariableSetString)(env_, nullptr, 7, Str("name"), Str("long value")),
              120);
    const auto calls = heap.Mallocs();
    ASSERT_EQ(calls.size(), 2u);
    // The lengths differ so that size alone tells the buffers apart: "long value" is 10 bytes plus
    // a terminator, and "name" is 4 plus one.
    EXPECT_EQ(calls[0].size, 11u);
    EXPECT_EQ(calls[1].size, 5u);
    EXPECT_EQ(engine_.Log(), "VLC_VariableSet 7 6E616D65 *6C6F6E672076616C7565\n");
}

// What the engine is handed stays allocated after the native returns, and
// the engine can still read it.
TEST_F(EngineStringsTest, NothingHandedToTheEngineIsGivenBack) {
    MORVANT_REQUIRE_HEAP_PROBE();
    LoadEngine();
    HeapProbe heap;
    EXPECT_EQ(MORVANT_NATIVE(Init)(env_, nullptr, 7, 2, Array({"x", "y"})), 118);
    EXPECT_EQ(MORVANT_NATIVE(AddTarget)(env_, nullptr, 7, Str("t"), Array({"o"}), 1, 0, 0), 119);
    EXPECT_EQ(MORVANT_NATIVE(VariableSet)(env_, nullptr, 7, Str("v"), 1), 120);
    // Switched on only after the integer set above, so that the value 1 is not taken for a
    // string's address.
    engine_.StringValues();
    EXPECT_EQ(MORVANT_NATIVE(VariableSetString)(env_, nullptr, 7, Str("n"), Str("s")), 120);
    // Init: vector and two strings; AddTarget: its vector, the option and
    // the target; VariableSet: the name; VariableSetString: value and name.
    const auto calls = heap.Mallocs();
    // 3 for Init, 3 for AddTarget, 1 for VariableSet and 2 for VariableSetString make 9.
    EXPECT_EQ(calls.size(), 9u);
    for (const auto &c : calls) EXPECT_FALSE(c.freed) << c.size << " bytes given back";
    // Reading the strings again after the natives have returned must give the text logged during
    // the calls.
    EXPECT_EQ(engine_.Reread(), engine_.Log());
}

TEST_F(EngineStringsTest, EmptyArraysGiveAValidVectorOfNoSlots) {
    MORVANT_REQUIRE_HEAP_PROBE();
    LoadEngine();
    HeapProbe heap;
    EXPECT_EQ(MORVANT_NATIVE(Init)(env_, nullptr, 7, 0, Array({})), 118);
    EXPECT_EQ(MORVANT_NATIVE(AddTarget)(env_, nullptr, 7, Str(""), Array({}), 0, 0, 0), 119);
    // An empty target is logged as "", which keeps it apart from a null pointer, logged as NULL.
    EXPECT_EQ(engine_.Log(), "VLC_Init 7 0 [0]\nVLC_AddTarget 7 \"\" [0] 0 0 0\n");
    // The two vectors, and the empty target.
    const auto calls = heap.Mallocs();
    ASSERT_EQ(calls.size(), 3u);
    // malloc(0) may return null, so even a vector without slots has to ask for room for one
    // pointer. The vectors come first because AddTarget converts its options before the target.
    for (const auto &c : {calls[0], calls[1]}) {
        EXPECT_NE(c.block, nullptr);
        EXPECT_GE(c.size, sizeof(const char *));
    }
    // Just the terminator of the empty string.
    EXPECT_EQ(calls[2].size, 1u);
}

// A conversion that fails part-way with an exception pending: the call ends
// with -1 and the exception, no JNI call but the permitted ones follows, and
// the engine is not called with a half-built vector.
struct PartwayFailure {
    const char *label;
    const char *function;  // JNI function made to fail
    int skip;              // calls of it that go through first
    // A std::function and not a plain function pointer, because several cases capture the fixture
    // to make their strings.
    std::function<jint(JNIEnv *, jobjectArray)> call;
};

TEST_F(EngineStringsTest, ConversionFailingPartWayEndsTheCallWithItsException) {
    LoadEngine();
    const PartwayFailure cases[] = {
        {"start-up option fetch", "GetObjectArrayElement", 1,
         [](JNIEnv *env, jobjectArray o) { return MORVANT_NATIVE(Init)(env, nullptr, 7, 3, o); }},
        {"start-up option conversion", "GetStringCritical", 1,
         [](JNIEnv *env, jobjectArray o) { return MORVANT_NATIVE(Init)(env, nullptr, 7, 3, o); }},
        {"target option fetch", "GetObjectArrayElement", 2,
         [this](JNIEnv *env, jobjectArray o) {
             return MORVANT_NATIVE(AddTarget)(env, nullptr, 7, Str("t"), o, 3, 0, 0);
         }},
        {"target option conversion", "GetStringUTFRegion", 0,
         [this](JNIEnv *env, jobjectArray o) {
             return MORVANT_NATIVE(AddTarget)(env, nullptr, 7, Str("t"), o, 3, 0, 0);
         }},
        {"target conversion", "GetStringUTFRegion", 3,
         [this](JNIEnv *env, jobjectArray o) {
             // Three options use up three GetStringUTFRegion calls, so skipping 3 makes the fourth
             // fail, which is the target's.
             return MORVANT_NATIVE(AddTarget)(env, nullptr, 7, Str("t"), o, 3, 0, 0);
         }},
        {"variable name", "GetStringCritical", 0,
         [this](JNIEnv *env, jobjectArray) {
             return MORVANT_NATIVE(VariableSet)(env, nullptr, 7, Str("n"), 1);
         }},
        {"variable name to read", "GetStringCritical", 0,
         [this](JNIEnv *env, jobjectArray) {
             return MORVANT_NATIVE(VariableGet)(env, nullptr, 7, Str("n"));
         }},
        {"variable string", "GetStringCritical", 0,
         [this](JNIEnv *env, jobjectArray) {
             return MORVANT_NATIVE(VariableSetString)(env, nullptr, 7, Str("n"), Str("v"));
         }},
        {"name of a variable string", "GetStringCritical", 1,
         [this](JNIEnv *env, jobjectArray) {
             // The value is converted first, so skipping one GetStringCritical lets it through and
             // fails the name.
             return MORVANT_NATIVE(VariableSetString)(env, nullptr, 7, Str("n"), Str("v"));
         }},
    };
    jobjectArray options = Array({"a", "b", "c"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A new interposer for each case, so the calls counted against skip start from zero.
        Interposer ip(env_);
        ip.Fail(c.function, "java/lang/OutOfMemoryError", c.skip);
        EXPECT_EQ(c.call(ip.Env(), options), -1);
        const auto after = CallsAfter(ip, c.function, c.skip);
        for (const auto &name : after) EXPECT_EQ(AllowedWhilePending.count(name), 1u) << name;
        // The exception must be gone before the next case, whose Str calls are not permitted while
        // one is pending.
        EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
        // The log is not reset between cases, so this also covers the ones that ran before.
        EXPECT_EQ(engine_.Log(), "");
    }
}

// Without an exception, a failed element conversion is just a null slot.
TEST_F(EngineStringsTest, ElementConversionFailingQuietlyLeavesANullSlot) {
    LoadEngine();
    Interposer ip(env_);
    // With no exception class the second GetStringCritical, the one for "b", just returns null.
    // Slot 1 becomes NULL while "a" and "c" still arrive as 61 and 63.
    ip.Fail("GetStringCritical", nullptr, 1);
    EXPECT_EQ(MORVANT_NATIVE(Init)(ip.Env(), nullptr, 7, 3, Array({"a", "b", "c"})), 118);
    EXPECT_EQ(engine_.Log(), "VLC_Init 7 3 [3] 61 NULL 63\n");
}

TEST_F(EngineStringsTest, VectorThatCannotBeAllocatedRaisesOutOfMemory) {
    MORVANT_REQUIRE_HEAP_PROBE();
    LoadEngine();
    jobjectArray options = Array({"a"});
    const std::pair<const char *, std::function<jint()>> cases[] = {
        {"VLC_Init", [&] { return MORVANT_NATIVE(Init)(env_, nullptr, 7, 1, options); }},
        {"VLC_AddTarget",
         [&] { return MORVANT_NATIVE(AddTarget)(env_, nullptr, 7, Str("t"), options, 1, 0, 0); }},
    };
    for (const auto &[label, call] : cases) {
        SCOPED_TRACE(label);
        HeapProbe heap;
        heap.Fail();
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
        // The refused request is itself recorded. A count of 1 shows that the vector is asked for
        // before any string is converted.
        EXPECT_EQ(heap.Mallocs().size(), 1u);
        EXPECT_EQ(engine_.Log(), "");
    }
}

TEST_F(EngineStringsTest, NullStringsRaiseNullPointerExceptionWithoutConverting) {
    MORVANT_REQUIRE_HEAP_PROBE();
    LoadEngine();
    jobjectArray options = Array({"a"});
    jstring s = Str("s");
    // Where a native takes two references, one is null and the other valid, so a native that
    // converted the valid one first would show up in the call list or the heap.
    const std::pair<const char *, std::function<jint(JNIEnv *)>> cases[] = {
        {"options of VLC_Init",
         [&](JNIEnv *env) { return MORVANT_NATIVE(Init)(env, nullptr, 7, 1, nullptr); }},
        {"target",
         [&](JNIEnv *env) {
             return MORVANT_NATIVE(AddTarget)(env, nullptr, 7, nullptr, options, 1, 0, 0);
         }},
        {"options of VLC_AddTarget",
         [&](JNIEnv *env) {
             return MORVANT_NATIVE(AddTarget)(env, nullptr, 7, s, nullptr, 1, 0, 0);
         }},
        {"name to set",
         [&](JNIEnv *env) { return MORVANT_NATIVE(VariableSet)(env, nullptr, 7, nullptr, 1); }},
        {"name to read",
         [&](JNIEnv *env) { return MORVANT_NATIVE(VariableGet)(env, nullptr, 7, nullptr); }},
        {"name of a string",
         [&](JNIEnv *env) {
             return MORVANT_NATIVE(VariableSetString)(env, nullptr, 7, nullptr, s);
         }},
        {"string value",
         [&](JNIEnv *env) {
             return MORVANT_NATIVE(VariableSetString)(env, nullptr, 7, s, nullptr);
         }},
    };
    for (const auto &[label, call] : cases) {
        SCOPED_TRACE(label);
        Interposer ip(env_);
        HeapProbe heap;
        EXPECT_EQ(call(ip.Env()), -1);
        // Only the throw itself: not even GetArrayLength runs before the null is noticed.
        EXPECT_EQ(ip.Names(), (std::vector<std::string>{"FindClass", "ThrowNew"}));
        EXPECT_TRUE(heap.Mallocs().empty());
        EXPECT_EQ(TakeException(env_).className, "java/lang/NullPointerException");
        EXPECT_EQ(engine_.Log(), "");
    }
}

}  // namespace
}  // namespace morvant::test
