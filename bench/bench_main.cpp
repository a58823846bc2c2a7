// Starts the JVM (fixed, pre-touched heap; no -Xcheck:jni), fixes the
// encoding mode and runs one group of benchmarks:
//   morvant_bench --mode=latin1|ascii|cp1252|general|calls|load [benchmark flags]
// The calls and load groups convert in the JVM's own encoding, or in the one
// --encoding=NAME sets as "sun.jnu.encoding".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <morvant/jnu.h>
#include "bench.h"
#include "embedded_jvm.h"

namespace morvant::bench {
namespace {

// Stays null until main starts the JVM, so Fail checks it before asking for a pending exception.
JNIEnv *theEnv = nullptr;

constexpr Mode Modes[] = {
    {"latin1", "ISO8859-1", "ISO-8859-1"},
    {"ascii", "ISO646-US", "US-ASCII"},
    {"cp1252", "Cp1252", "windows-1252"},
    {"general", "UTF-8", "UTF-8"},
};

// The first conversion fixes the mode; U+20AC shows which one it fixed.
void CheckMode(JNIEnv *env, const Mode &mode) {
    // The euro sign is byte 0x80 in Cp1252, three bytes in UTF-8, and absent from Latin-1 and
    // ASCII, which both give "?"; so this check cannot tell those two apart.
    const jchar euro = 0x20AC;
    jstring s = env->NewString(&euro, 1);
    const char *bytes = JNU_GetStringPlatformChars(env, s, nullptr);
    if (bytes == nullptr) Fail("the first conversion failed");
    // Copied because the bytes may not be read after the release below.
    const std::string got = bytes;
    JNU_ReleaseStringPlatformChars(env, s, bytes);
    env->DeleteLocalRef(s);
    const char *want = std::strcmp(mode.name, "cp1252") == 0    ? "\x80"
                       : std::strcmp(mode.name, "general") == 0 ? "\xE2\x82\xAC"
                                                                : "?";
    if (got != want) Fail(std::string("the library is not in mode ") + mode.name);
}

}  // namespace

JNIEnv *Env() {
    return theEnv;
}

// A pending Java exception is printed first, since the exit would lose it.
void Fail(const std::string &what) {
    std::fprintf(stderr, "morvant_bench: %s\n", what.c_str());
    if (theEnv != nullptr && theEnv->ExceptionCheck()) theEnv->ExceptionDescribe();
    std::exit(2);
}

benchmark::internal::Benchmark *Add(const std::string &name,
                                    std::function<void(benchmark::State &)> body) {
    return benchmark::RegisterBenchmark(name.c_str(), std::move(body))
        ->Unit(benchmark::kNanosecond)
        ->UseRealTime()
        ->MinWarmUpTime(0.05);
}

}  // namespace morvant::bench

int main(int argc, char **argv) {
    using namespace morvant::bench;
    std::string modeName;
    const char *encoding = nullptr;
    // Everything but the two flags handled here, argv[0] included; the benchmark library would
    // report --mode as unrecognized.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--mode=", 7) == 0) {
            modeName = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--encoding=", 11) == 0) {
            encoding = argv[i] + 11;
        } else {
            args.push_back(argv[i]);
        }
    }
    // Initialize takes out the flags it knows and lowers n, so whatever remains after the program
    // name is a mistake.
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;

    const Mode *mode = nullptr;
    for (const Mode &m : Modes) {
        if (modeName == m.name) mode = &m;
    }
    // An encoding mode brings its own property value, so --mode=cp1252 with --encoding=UTF-8 is
    // refused, as is a missing or unknown mode.
    if ((mode == nullptr && modeName != "calls" && modeName != "load") ||
        (mode != nullptr && encoding != nullptr)) {
        std::fprintf(stderr,
                     "usage: %s --mode=latin1|ascii|cp1252|general|calls|load [benchmark flags]\n"
                     "       %s --mode=calls|load --encoding=NAME [benchmark flags]\n",
                     argv[0], argv[0]);
        return 2;
    }

    JavaVM *vm = nullptr;
    // An equal minimum and maximum heap, touched at start, keeps heap growth and first-touch page
    // faults out of the timings.
    if (!morvant::test::StartJvm({std::string("-Djava.class.path=") + MORVANT_BENCH_CLASSPATH,
                                  "-Xms1g", "-Xmx1g", "-XX:+AlwaysPreTouch"},
                                 &vm, &theEnv))
        Fail("cannot create the JVM");

    const char *property = mode != nullptr ? mode->property : encoding;
    // Must come before any string conversion, because the first one fixes the mode; null leaves
    // the JVM's own encoding.
    if (property != nullptr) {
        morvant::test::SetSystemProperty(theEnv, "sun.jnu.encoding", property);
        if (theEnv->ExceptionCheck()) Fail("System.setProperty threw");
    }
    if (mode != nullptr) {
        CheckMode(theEnv, *mode);
        RegisterStringBenchmarks(*mode);
    } else if (modeName == "calls") {
        RegisterCallBenchmarks();
        RegisterLoadBenchmarks();
    } else {
        // Registering already loads copies until the process holds about 1,400 objects, and they
        // stay, so this group shares the process with no other.
        RegisterManyLoadedBenchmarks();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
