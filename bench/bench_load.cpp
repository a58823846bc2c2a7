// VLC_LoadLibrary, each next to dlopen of the same kind of library:
//   load/new/native: a library not loaded before, a fresh copy of the bench
//     engine each call (copied untimed), and dlopen of another in the same
//     call (the counter "dlopen");
//   load/loaded/{native,dlopen,stat}: the bench engine, loaded long before,
//     and stat of its path;
//   load/many/{native,dlopen,stat}: the same with about ManyObjects objects
//     in the process, the bench engine loaded before the copies that make
//     them up (its own process: --mode=load).
// Per call. Nothing is unloaded: each new copy stays in the process, so the
// new-library cases run a fixed number of calls, the same in every run (the
// loader's list of objects grows with each).
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench.h"
#include "org_tessaline_ihm_mediaplayer_WVLC_Morvant.h"

namespace morvant::bench {
namespace {

namespace fs = std::filesystem;

jint Load(JNIEnv *env, jstring path) {
    return Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1LoadLibrary(env, nullptr, path);
}

// A scratch folder for the copies, removed when the process ends.
const fs::path &CopyFolder() {
    static const fs::path folder = [] {
        std::string name = (fs::temp_directory_path() / "morvant-bench-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) Fail("cannot make a folder for the engine copies");
        std::atexit([] { fs::remove_all(CopyFolder()); });
        return fs::path(name);
    }();
    return folder;
}

// Another file with the bench engine's bytes: a library the loader has not seen.
std::string FreshCopy() {
    static unsigned serial = 0;
    fs::path copy = CopyFolder() / ("libengine-" + std::to_string(++serial) + ".so");
    std::error_code error;
    if (!fs::copy_file(MORVANT_BENCH_ENGINE, copy, error)) Fail("cannot copy the bench engine");
    return copy.string();
}

// A load costs more the more objects the process holds (dlopen's from 34 to
// 130 us over 2,400 copies): short repetitions, many of them, interleaved at
// random.
constexpr int NewLibrariesPerRepetition = 10;
constexpr int NewLibraryRepetitions = 50;

// About as many as a large application has loaded.
constexpr int ManyObjects = 1400;

int LoadedObjects() {
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *, std::size_t, void *data) { return ++*static_cast<int *>(data), 0; },
        &count);
    return count;
}

// The bench engine, found again by path: ours, dlopen's answer, and the one
// stat of the path that our answer starts with.
void RegisterLoaded(const std::string &prefix) {
    Add(prefix + "native", [](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        jstring path = env->NewStringUTF(MORVANT_BENCH_ENGINE);
        for (auto _ : state) {
            if (Load(env, path) != 1) Fail("the bench engine did not load");
        }
        env->DeleteLocalRef(path);
        state.counters["calls"] = 1;
    });
    Add(prefix + "dlopen", [](benchmark::State &state) {
        for (auto _ : state) {
            void *handle = dlopen(MORVANT_BENCH_ENGINE, RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) Fail("dlopen of the bench engine");
            benchmark::DoNotOptimize(handle);
        }
        state.counters["calls"] = 1;
    });
    Add(prefix + "stat", [](benchmark::State &state) {
        struct stat status;
        for (auto _ : state) {
            if (stat(MORVANT_BENCH_ENGINE, &status) != 0) Fail("stat of the bench engine");
            benchmark::DoNotOptimize(status.st_ino);
        }
        state.counters["calls"] = 1;
    });
}

}  // namespace

void RegisterLoadBenchmarks() {
    // Each call loads two fresh copies, one each way, the order alternating,
    // and times both: ours is the figure, dlopen's the counter "dlopen" of the
    // same calls, among the same objects loaded.
    benchmark::RegisterBenchmark(
        "load/new/native",
        [](benchmark::State &state) {
            JNIEnv *env = bench::Env();
            using Clock = std::chrono::steady_clock;
            Clock::duration dlopens{};
            bool oursFirst = true;
            for (auto _ : state) {
                jstring path = env->NewStringUTF(FreshCopy().c_str());
                const std::string other = FreshCopy();
                const auto dlopenOne = [&] {
                    const auto start = Clock::now();
                    if (dlopen(other.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr)
                        Fail("dlopen of a copy");
                    dlopens += Clock::now() - start;
                };
                if (!oursFirst) dlopenOne();
                const auto start = Clock::now();
                if (Load(env, path) != 1) Fail("a copy of the bench engine did not load");
                state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
                if (oursFirst) dlopenOne();
                oursFirst = !oursFirst;
                env->DeleteLocalRef(path);
            }
            state.counters["calls"] = 1;
            state.counters["dlopen"] =
                std::chrono::duration<double, std::nano>(dlopens).count() / state.iterations();
        })
        ->Unit(benchmark::kNanosecond)
        ->UseManualTime()
        ->Iterations(NewLibrariesPerRepetition)
        ->Repetitions(NewLibraryRepetitions);
    RegisterLoaded("load/loaded/");
}

void RegisterManyLoadedBenchmarks() {
    JNIEnv *env = Env();
    jstring engine = env->NewStringUTF(MORVANT_BENCH_ENGINE);
    if (Load(env, engine) != 1) Fail("the bench engine did not load");
    env->DeleteLocalRef(engine);
    while (LoadedObjects() < ManyObjects) {
        jstring path = env->NewStringUTF(FreshCopy().c_str());
        if (Load(env, path) != 1) Fail("a copy of the bench engine did not load");
        env->DeleteLocalRef(path);
    }
    benchmark::AddCustomContext("loaded objects", std::to_string(LoadedObjects()));
    RegisterLoaded("load/many/");
}

}  // namespace morvant::bench
