// Races on first use: many threads behind a barrier make the very first call
// of each process-wide cache at the same moment, in a JVM of their own. Each
// test re-runs itself in a number of fresh processes, since a cache is empty
// only once per process; every thread must get a correct result, and only
// the one global reference that a cache keeps may remain. Last, engines
// loaded while natives forward, once in the test's own process.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <morvant/jnu.h>
#include "interposer.h"
#include "jvm.h"
#include "org_tessaline_ihm_mediaplayer_WVLC_Morvant.h"

extern char **environ;

namespace morvant::test {
namespace {

constexpr int Threads = 24;
constexpr const char *ChildVariable = "MORVANT_RACE_CHILD";

int FreshRuns() {
    if (const char *runs = std::getenv("MORVANT_RACE_RUNS")) return std::max(1, std::atoi(runs));
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return 6;  // the sanitizer sees an unordered access in a single run
#else
    return 30;
#endif
}

// Runs one process of this binary for the current test, in its own JVM, with
// output captured; its exit status, and the output when it failed.
int RunChild(const std::string &filter, std::string &output) {
    char logName[] = "/tmp/morvant-race-XXXXXX";
    const int log = mkstemp(logName);
    if (log < 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    std::string self = "/proc/self/exe";
    std::string filterArg = "--gtest_filter=" + filter;
    char *argv[] = {self.data(), filterArg.data(), nullptr};
    std::vector<std::string> envStrings = {std::string(ChildVariable) + "=1"};
    for (char **e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    std::vector<char *> envp;
    for (auto &e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(log);
    if (status != 0) {
        std::ifstream in(logName);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
    }
    unlink(logName);
    return status;
}

// In the test's own process: runs the test in fresh JVMs, a few at a time,
// and answers true. In such a fresh process: answers false, and the test
// makes its race.
bool RanInFreshJvms() {
    if (std::getenv(ChildVariable) != nullptr) return false;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const int runs = FreshRuns();
    const int parallel = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::string firstFailure;
    std::vector<std::thread> workers;
    for (int w = 0; w < parallel; ++w) {
        workers.emplace_back([&, w] {
            while (next.fetch_add(1) < runs) {
                std::string output;
                if (RunChild(filter, output) != 0 && failures.fetch_add(1) == 0) {
                    firstFailure = output;
                }
            }
            (void)w;
        });
    }
    for (auto &t : workers) t.join();
    EXPECT_EQ(failures.load(), 0) << "of " << runs << " fresh JVMs; the first failed run said:\n"
                                  << firstFailure;
    return true;
}

// Holds every thread until all have arrived, then lets them go at once.
class StartLine {
  public:
    explicit StartLine(int threads) : expected_(threads) {}
    void ArriveAndWait() {
        const int generation = generation_.load();
        if (arrived_.fetch_add(1) + 1 == expected_) {
            arrived_.store(0);
            generation_.fetch_add(1);
        } else {
            while (generation_.load() == generation) std::this_thread::yield();
        }
    }

  private:
    const int expected_;
    std::atomic<int> arrived_{0};
    std::atomic<int> generation_{0};
};

// Runs body(thread index, interposing env, real env) on Threads attached
// threads; each body calls start.ArriveAndWait() before each first use.
void OnThreads(Interposer &ip,
               const std::function<void(int, JNIEnv *, JNIEnv *, StartLine &)> &body) {
    StartLine start(Threads);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&, i] {
            JNIEnv *real = nullptr;
            Vm()->AttachCurrentThread(reinterpret_cast<void **>(&real), nullptr);
            body(i, ip.Env(), real, start);
            Vm()->DetachCurrentThread();
        });
    }
    for (auto &t : threads) t.join();
}

int GlobalReferencesKept(const Interposer &ip) {
    return ip.Count("NewGlobalRef") - ip.Count("DeleteGlobalRef");
}

using RaceTest = JvmTest;

struct Accessor {
    jclass (*get)(JNIEnv *);
    const char *className;
};
const Accessor Accessors[] = {
    {JNU_ClassString, "java/lang/String"},
    {JNU_ClassClass, "java/lang/Class"},
    {JNU_ClassObject, "java/lang/Object"},
    {JNU_ClassThrowable, "java/lang/Throwable"},
};
constexpr int AccessorCount = sizeof Accessors / sizeof Accessors[0];

TEST_F(RaceTest, ClassAccessorsOnFirstUse) {
    if (RanInFreshJvms()) return;
    Interposer ip(env_);
    jclass got[AccessorCount][Threads] = {};
    OnThreads(ip, [&](int t, JNIEnv *env, JNIEnv *, StartLine &start) {
        for (int a = 0; a < AccessorCount; ++a) {
            start.ArriveAndWait();
            got[a][t] = Accessors[a].get(env);
        }
    });
    for (int a = 0; a < AccessorCount; ++a) {
        SCOPED_TRACE(Accessors[a].className);
        jclass kept = Accessors[a].get(env_);
        jclass expected = env_->FindClass(Accessors[a].className);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(env_->IsSameObject(kept, expected));
        EXPECT_EQ(env_->GetObjectRefType(kept), JNIGlobalRefType);
        // A thread that lost the race hands out the winner's reference, never
        // its own deleted one.
        for (int t = 0; t < Threads; ++t) EXPECT_EQ(got[a][t], kept) << "thread " << t;
    }
    EXPECT_EQ(GlobalReferencesKept(ip), AccessorCount);
}

// A text with characters that each mode maps in its own way, and its bytes.
struct ModeCase {
    const char *encoding;
    const char *bytes;
    int globalReferences;  // String's class, plus the encoding name in ModeGeneral
};

class EncodingRaceTest : public JvmTest, public ::testing::WithParamInterface<ModeCase> {};

const jchar Text[] = {u'x', 0x20AC, 0x00E9, u'?'};
constexpr jsize TextLength = 4;

// Half the threads convert to bytes, half from bytes: the first conversion in
// either direction detects the mode.
TEST_P(EncodingRaceTest, DetectionOnFirstConversionInBothDirections) {
    if (RanInFreshJvms()) return;
    const ModeCase &mode = GetParam();
    SetSystemProperty(env_, "sun.jnu.encoding", mode.encoding);
    Interposer ip(env_);
    std::string encoded[Threads];
    std::u16string decoded[Threads];
    bool failed[Threads] = {};
    OnThreads(ip, [&](int t, JNIEnv *env, JNIEnv *real, StartLine &start) {
        jstring text = real->NewString(Text, TextLength);
        start.ArriveAndWait();
        if (t % 2 == 0) {
            jboolean isCopy = JNI_FALSE;
            const char *bytes = JNU_GetStringPlatformChars(env, text, &isCopy);
            failed[t] = bytes == nullptr || real->ExceptionCheck();
            if (bytes != nullptr) encoded[t] = bytes;
            JNU_ReleaseStringPlatformChars(env, text, bytes);
        } else {
            jstring s = JNU_NewStringPlatform(env, mode.bytes);
            failed[t] = s == nullptr || real->ExceptionCheck();
            if (s != nullptr) {
                const jchar *units = real->GetStringChars(s, nullptr);
                decoded[t].assign(reinterpret_cast<const char16_t *>(units),
                                  static_cast<std::size_t>(real->GetStringLength(s)));
                real->ReleaseStringChars(s, units);
            }
        }
        real->ExceptionClear();
    });
    const std::u16string text(reinterpret_cast<const char16_t *>(Text), TextLength);
    for (int t = 0; t < Threads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_FALSE(failed[t]);
        if (t % 2 == 0) {
            EXPECT_EQ(encoded[t], mode.bytes);
        } else {
            EXPECT_TRUE(decoded[t] == text);
        }
    }
    EXPECT_EQ(GlobalReferencesKept(ip), mode.globalReferences);
}

INSTANTIATE_TEST_SUITE_P(Modes, EncodingRaceTest,
                         ::testing::Values(ModeCase{"Cp1252", "x\x80\xE9?", 1},
                                           ModeCase{"UTF-8", "x\xE2\x82\xAC\xC3\xA9?", 2}),
                         [](const auto &info) {
                             return std::string(info.param.globalReferences == 1 ? "Windows1252"
                                                                                 : "General");
                         });

// The method-ID slots of equals, wait, notify and notifyAll, each first used
// by all threads at once. Notify and notifyAll without the monitor prove that
// the call reached Object's method (it throws IllegalMonitorStateException).
TEST_F(RaceTest, ObjectMethodSlotsOnFirstUse) {
    if (RanInFreshJvms()) return;
    Interposer ip(env_);
    struct Outcome {
        bool equal = false, unequal = true, waited = false;
        std::string notify, notifyAll, notifyHeld, notifyAllHeld;
    };
    Outcome outcome[Threads];
    OnThreads(ip, [&](int t, JNIEnv *env, JNIEnv *real, StartLine &start) {
        Outcome &o = outcome[t];
        jstring a = real->NewStringUTF("same");
        jstring b = real->NewStringUTF("same");
        jstring c = real->NewStringUTF("other");
        jclass objectClass = real->FindClass("java/lang/Object");
        jobject lock = real->AllocObject(objectClass);
        auto thrown = [real] {
            jthrowable e = real->ExceptionOccurred();
            if (e == nullptr) return std::string();
            real->ExceptionClear();
            jclass cls = real->GetObjectClass(e);
            jclass state = real->FindClass("java/lang/IllegalMonitorStateException");
            const bool isState = real->IsSameObject(cls, state);
            real->DeleteLocalRef(state);
            real->DeleteLocalRef(cls);
            real->DeleteLocalRef(e);
            return std::string(isState ? "IllegalMonitorStateException" : "other");
        };

        start.ArriveAndWait();
        o.equal = JNU_Equals(env, a, b) == JNI_TRUE;
        o.unequal = JNU_Equals(env, a, c) == JNI_TRUE;
        thrown();

        start.ArriveAndWait();
        real->MonitorEnter(lock);
        JNU_MonitorWait(env, lock, 1);
        o.waited = !real->ExceptionCheck();
        real->MonitorExit(lock);
        thrown();

        start.ArriveAndWait();
        JNU_Notify(env, lock);
        o.notify = thrown();
        real->MonitorEnter(lock);
        JNU_Notify(env, lock);
        o.notifyHeld = thrown();
        real->MonitorExit(lock);

        start.ArriveAndWait();
        JNU_NotifyAll(env, lock);
        o.notifyAll = thrown();
        real->MonitorEnter(lock);
        JNU_NotifyAll(env, lock);
        o.notifyAllHeld = thrown();
        real->MonitorExit(lock);
    });
    for (int t = 0; t < Threads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        const Outcome &o = outcome[t];
        EXPECT_TRUE(o.equal);
        EXPECT_FALSE(o.unequal);
        EXPECT_TRUE(o.waited);
        EXPECT_EQ(o.notify, "IllegalMonitorStateException");
        EXPECT_EQ(o.notifyAll, "IllegalMonitorStateException");
        EXPECT_EQ(o.notifyHeld, "");
        EXPECT_EQ(o.notifyAllHeld, "");
    }
    // Only Object's class is kept; method IDs are no references.
    EXPECT_EQ(GlobalReferencesKept(ip), 1);
}

// The first calls of a float-declared value native from many threads at once:
// each thread's value reaches the engine bit for bit, the class is bound to
// the native's function for its declaration (by one thread or several: the
// same binding), and the calls that the JVM then makes reach that one.
TEST_F(RaceTest, FloatDeclaredValueNativeOnFirstUse) {
    if (RanInFreshJvms()) return;
    jstring path = env_->NewStringUTF(MORVANT_RACE_ENGINE1);
    ASSERT_EQ(Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1LoadLibrary(env_, nullptr, path),
              1);
    env_->DeleteLocalRef(path);
    jclass natives = env_->FindClass("org/tessaline/morvant/tests/fixtures/FloatValueNatives");
    ASSERT_NE(natives, nullptr);
    // The export as the JVM calls it for a float declaration (the generated
    // header declares the int one).
    using FloatNative = jint(JNICALL *)(JNIEnv *, jclass, jint, jfloat);
    const auto volumeSet = reinterpret_cast<FloatNative>(reinterpret_cast<void (*)()>(
        &Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1VolumeSet));
    const auto value = [](int t) { return 0.5f + static_cast<float>(t); };
    const auto bits = [](float f) {
        jint b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    Interposer ip(env_);
    jint got[Threads] = {};
    jint bound[Threads] = {};
    OnThreads(ip, [&](int t, JNIEnv *env, JNIEnv *real, StartLine &start) {
        start.ArriveAndWait();
        got[t] = volumeSet(env, natives, 7, value(t));
        jmethodID method = real->GetStaticMethodID(natives, "VLC_VolumeSet", "(IF)I");
        jvalue args[2];
        args[0].i = 7;
        args[1].f = value(Threads + t);
        bound[t] = real->CallStaticIntMethodA(natives, method, args);
    });
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(got[t], bits(value(t))) << "thread " << t;
        EXPECT_EQ(bound[t], bits(value(Threads + t))) << "thread " << t << ", through the JVM";
    }
    EXPECT_GE(ip.Count("RegisterNatives"), 1);
    EXPECT_FALSE(env_->ExceptionCheck());
}

// Engines loaded by turns while the other threads forward: every answer comes
// from one of the two engines, or is -1 after the failed load, and each load
// answers as it would alone. A module's record published without ordering would show
// as a race under TSan. One process is enough: the first loads make the
// records, and the lookups never build any.
TEST_F(RaceTest, EnginesLoadedWhileNativesForward) {
    constexpr int Loads = 30;
    const char *const paths[] = {MORVANT_RACE_ENGINE1, MORVANT_RACE_ENGINE2,
                                 "/nonexistent/libengine.so"};
    Interposer ip(env_);
    std::atomic<bool> loading{true};
    std::atomic<int> wrong{0};
    OnThreads(ip, [&](int t, JNIEnv *, JNIEnv *real, StartLine &start) {
        start.ArriveAndWait();
        if (t == 0) {
            for (int i = 0; i < Loads; ++i) {
                jstring path = real->NewStringUTF(paths[i % 3]);
                const jint loaded =
                    Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1LoadLibrary(real, nullptr,
                                                                                     path);
                if (loaded != (i % 3 < 2 ? 1 : 0)) wrong.fetch_add(1);
                real->DeleteLocalRef(path);
            }
            loading.store(false);
            return;
        }
        while (loading.load()) {
            const jint answer =
                Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1Create(real, nullptr);
            if (answer != 1 && answer != 2 && answer != -1) wrong.fetch_add(1);
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace morvant::test
