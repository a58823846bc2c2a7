// Shared by the benchmark files: the embedded JVM and the registration
// settings that every benchmark uses.
#ifndef MORVANT_BENCH_BENCH_H
#define MORVANT_BENCH_BENCH_H

#include <benchmark/benchmark.h>
#include <jni.h>

#include <functional>
#include <string>

namespace morvant::bench {

JNIEnv *Env();  // the main thread's, which runs every benchmark

// Ends the run with a message: a benchmark whose set-up failed measures
// nothing worth printing.
[[noreturn]] void Fail(const std::string &what);

// Registers name with the common settings: real time in nanoseconds, a
// warm-up before measuring.
benchmark::internal::Benchmark *Add(const std::string &name,
                                    std::function<void(benchmark::State &)> body);

// An encoding mode: the value given to "sun.jnu.encoding" and the Java
// charset that String.getBytes is asked for.
struct Mode {
    const char *name;
    const char *property;
    const char *charset;
};

void RegisterStringBenchmarks(const Mode &mode);
void RegisterCallBenchmarks();
void RegisterLoadBenchmarks();  // after RegisterCallBenchmarks, which loads libmorvant
// The engine found again among about 1,400 loaded objects, loaded here.
void RegisterManyLoadedBenchmarks();

}  // namespace morvant::bench

#endif
