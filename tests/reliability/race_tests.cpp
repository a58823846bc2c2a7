// Races on first use: many threads behind a barrier make the very first call
// of each process-wide cache at the same moment, in a JVM of their own. Each
// test re-runs itself in a number of fresh processes, since a cache is empty
// only once per process; every thread must get a correct result, and only
// the one global reference that a cache keeps may remain.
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

#include "interposer.h"
#include <morvant/jnu.h>
#include "jvm.h"

extern char **environ;

namespace morvant::test {
namespace {

constexpr int kThreads = 24;
constexpr const char *kChildVariable = "MORVANT_RACE_CHILD";

int fresh_runs() {
    if (const char *runs = std::getenv("MORVANT_RACE_RUNS")) return std::max(1, std::atoi(runs));
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return 6;  // the sanitizer sees an unordered access in a single run
#else
    return 30;
#endif
}

// Runs one process of this binary for the current test, in its own JVM, with
// output captured; its exit status, and the output when it failed.
int run_child(const std::string &filter, std::string &output) {
    char log_name[] = "/tmp/morvant-race-XXXXXX";
    const int log = mkstemp(log_name);
    if (log < 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    std::string self = "/proc/self/exe";
    std::string filter_arg = "--gtest_filter=" + filter;
    char *argv[] = {self.data(), filter_arg.data(), nullptr};
    std::vector<std::string> env_strings = {std::string(kChildVariable) + "=1"};
    for (char **e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    std::vector<char *> envp;
    for (auto &e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(log);
    if (status != 0) {
        std::ifstream in(log_name);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
    }
    unlink(log_name);
    return status;
}

// In the test's own process: runs the test in fresh JVMs, a few at a time,
// and answers true. In such a fresh process: answers false, and the test
// makes its race.
bool ran_in_fresh_jvms() {
    if (std::getenv(kChildVariable) != nullptr) return false;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const int runs = fresh_runs();
    const int parallel = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::string first_failure;
    std::vector<std::thread> workers;
    for (int w = 0; w < parallel; ++w) {
        workers.emplace_back([&, w] {
            while (next.fetch_add(1) < runs) {
                std::string output;
                if (run_child(filter, output) != 0 && failures.fetch_add(1) == 0) {
                    first_failure = output;
                }
            }
            (void)w;
        });
    }
    for (auto &t : workers) t.join();
    EXPECT_EQ(failures.load(), 0) << "of " << runs << " fresh JVMs; the first failed run said:\n"
                                  << first_failure;
    return true;
}

// Holds every thread until all have arrived, then lets them go at once.
class StartLine {
public:
    explicit StartLine(int threads) : expected_(threads) {}
    void arrive_and_wait() {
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

// Runs body(thread index, interposing env, real env) on kThreads attached
// threads; each body calls start.arrive_and_wait() before each first use.
void on_threads(Interposer &ip, const std::function<void(int, JNIEnv *, JNIEnv *, StartLine &)> &body) {
    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            JNIEnv *real = nullptr;
            vm()->AttachCurrentThread(reinterpret_cast<void **>(&real), nullptr);
            body(i, ip.env(), real, start);
            vm()->DetachCurrentThread();
        });
    }
    for (auto &t : threads) t.join();
}

int global_references_kept(const Interposer &ip) {
    return ip.count("NewGlobalRef") - ip.count("DeleteGlobalRef");
}

using RaceTest = JvmTest;

struct Accessor {
    jclass (*get)(JNIEnv *);
    const char *class_name;
};
const Accessor accessors[] = {
    {JNU_ClassString, "java/lang/String"},
    {JNU_ClassClass, "java/lang/Class"},
    {JNU_ClassObject, "java/lang/Object"},
    {JNU_ClassThrowable, "java/lang/Throwable"},
};
constexpr int kAccessors = sizeof accessors / sizeof accessors[0];

TEST_F(RaceTest, ClassAccessorsOnFirstUse) {
    if (ran_in_fresh_jvms()) return;
    Interposer ip(env_);
    jclass got[kAccessors][kThreads] = {};
    on_threads(ip, [&](int t, JNIEnv *env, JNIEnv *, StartLine &start) {
        for (int a = 0; a < kAccessors; ++a) {
            start.arrive_and_wait();
            got[a][t] = accessors[a].get(env);
        }
    });
    for (int a = 0; a < kAccessors; ++a) {
        SCOPED_TRACE(accessors[a].class_name);
        jclass kept = accessors[a].get(env_);
        jclass expected = env_->FindClass(accessors[a].class_name);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(env_->IsSameObject(kept, expected));
        EXPECT_EQ(env_->GetObjectRefType(kept), JNIGlobalRefType);
        // A thread that lost the race hands out the winner's reference, never
        // its own deleted one.
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[a][t], kept) << "thread " << t;
    }
    EXPECT_EQ(global_references_kept(ip), kAccessors);
}

// A text with characters that each mode maps in its own way, and its bytes.
struct ModeCase {
    const char *encoding;
    const char *bytes;
    int global_references;  // String's class, plus the encoding name in ModeGeneral
};

class EncodingRaceTest : public JvmTest, public ::testing::WithParamInterface<ModeCase> {};

const jchar kText[] = {u'x', 0x20AC, 0x00E9, u'?'};
constexpr jsize kTextLength = 4;

// Half the threads convert to bytes, half from bytes: the first conversion in
// either direction detects the mode.
TEST_P(EncodingRaceTest, DetectionOnFirstConversionInBothDirections) {
    if (ran_in_fresh_jvms()) return;
    const ModeCase &mode = GetParam();
    set_system_property(env_, "sun.jnu.encoding", mode.encoding);
    Interposer ip(env_);
    std::string encoded[kThreads];
    std::u16string decoded[kThreads];
    bool failed[kThreads] = {};
    on_threads(ip, [&](int t, JNIEnv *env, JNIEnv *real, StartLine &start) {
        jstring text = real->NewString(kText, kTextLength);
        start.arrive_and_wait();
        if (t % 2 == 0) {
            jboolean is_copy = JNI_FALSE;
            const char *bytes = JNU_GetStringPlatformChars(env, text, &is_copy);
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
    const std::u16string text(reinterpret_cast<const char16_t *>(kText), kTextLength);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_FALSE(failed[t]);
        if (t % 2 == 0) {
            EXPECT_EQ(encoded[t], mode.bytes);
        } else {
            EXPECT_TRUE(decoded[t] == text);
        }
    }
    EXPECT_EQ(global_references_kept(ip), mode.global_references);
}

INSTANTIATE_TEST_SUITE_P(Modes, EncodingRaceTest,
                         ::testing::Values(ModeCase{"Cp1252", "x\x80\xE9?", 1},
                                           ModeCase{"UTF-8", "x\xE2\x82\xAC\xC3\xA9?", 2}),
                         [](const auto &info) {
                             return std::string(info.param.global_references == 1 ? "Windows1252"
                                                                                  : "General");
                         });

// The method-ID slots of equals, wait, notify and notifyAll, each first used
// by all threads at once. Notify and notifyAll without the monitor prove that
// the call reached Object's method (it throws IllegalMonitorStateException).
TEST_F(RaceTest, ObjectMethodSlotsOnFirstUse) {
    if (ran_in_fresh_jvms()) return;
    Interposer ip(env_);
    struct Outcome {
        bool equal = false, unequal = true, waited = false;
        std::string notify, notify_all, notify_held, notify_all_held;
    };
    Outcome outcome[kThreads];
    on_threads(ip, [&](int t, JNIEnv *env, JNIEnv *real, StartLine &start) {
        Outcome &o = outcome[t];
        jstring a = real->NewStringUTF("same");
        jstring b = real->NewStringUTF("same");
        jstring c = real->NewStringUTF("other");
        jclass object_class = real->FindClass("java/lang/Object");
        jobject lock = real->AllocObject(object_class);
        auto thrown = [real] {
            jthrowable e = real->ExceptionOccurred();
            if (e == nullptr) return std::string();
            real->ExceptionClear();
            jclass cls = real->GetObjectClass(e);
            jclass state = real->FindClass("java/lang/IllegalMonitorStateException");
            const bool is_state = real->IsSameObject(cls, state);
            real->DeleteLocalRef(state);
            real->DeleteLocalRef(cls);
            real->DeleteLocalRef(e);
            return std::string(is_state ? "IllegalMonitorStateException" : "other");
        };

        start.arrive_and_wait();
        o.equal = JNU_Equals(env, a, b) == JNI_TRUE;
        o.unequal = JNU_Equals(env, a, c) == JNI_TRUE;
        thrown();

        start.arrive_and_wait();
        real->MonitorEnter(lock);
        JNU_MonitorWait(env, lock, 1);
        o.waited = !real->ExceptionCheck();
        real->MonitorExit(lock);
        thrown();

        start.arrive_and_wait();
        JNU_Notify(env, lock);
        o.notify = thrown();
        real->MonitorEnter(lock);
        JNU_Notify(env, lock);
        o.notify_held = thrown();
        real->MonitorExit(lock);

        start.arrive_and_wait();
        JNU_NotifyAll(env, lock);
        o.notify_all = thrown();
        real->MonitorEnter(lock);
        JNU_NotifyAll(env, lock);
        o.notify_all_held = thrown();
        real->MonitorExit(lock);
    });
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        const Outcome &o = outcome[t];
        EXPECT_TRUE(o.equal);
        EXPECT_FALSE(o.unequal);
        EXPECT_TRUE(o.waited);
        EXPECT_EQ(o.notify, "IllegalMonitorStateException");
        EXPECT_EQ(o.notify_all, "IllegalMonitorStateException");
        EXPECT_EQ(o.notify_held, "");
        EXPECT_EQ(o.notify_all_held, "");
    }
    // Only Object's class is kept; method IDs are no references.
    EXPECT_EQ(global_references_kept(ip), 1);
}

}  // namespace
}  // namespace morvant::test
