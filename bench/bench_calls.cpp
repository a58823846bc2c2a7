// The forwarding native and the by-name functions, each next to its limit:
//   forward/{native,empty,dlsym}: VLC_Play from Java; an empty native from
//     Java; dlsym of "VLC_Play" plus the call, from C++. Per call.
//   byname/{call,getfield,setfield}/{jnu,direct}: the JNU_ function against
//     the same JNI call with an ID looked up once.
#include <dlfcn.h>

#include <string>

#include "bench.h"
#include <morvant/jnu.h>

namespace morvant::bench {
namespace {

constexpr jint kCallsPerIteration = 1000;
constexpr jint kObject = 1;

jint JNICALL empty_native(JNIEnv *, jclass, jint object) { return object; }

jclass bench_class(JNIEnv *env) {
    jclass local = env->FindClass("org/tessaline/morvant/bench/BenchCalls");
    if (local == nullptr) fail("no class BenchCalls");
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

jmethodID static_method(JNIEnv *env, jclass cls, const char *name, const char *sig) {
    jmethodID id = env->GetStaticMethodID(cls, name, sig);
    if (id == nullptr) fail(std::string("no method ") + name);
    return id;
}

void register_forwarding(JNIEnv *env, jclass cls) {
    JNINativeMethod natives[] = {
        {const_cast<char *>("emptyNative"), const_cast<char *>("(I)I"),
         reinterpret_cast<void *>(empty_native)},
    };
    if (env->RegisterNatives(cls, natives, 1) != 0) fail("RegisterNatives failed");
    jstring library = env->NewStringUTF(MORVANT_LIBRARY);
    jstring engine = env->NewStringUTF(MORVANT_BENCH_ENGINE);
    const jint loaded = env->CallStaticIntMethod(
        cls, static_method(env, cls, "setUp", "(Ljava/lang/String;Ljava/lang/String;)I"), library,
        engine);
    if (env->ExceptionCheck() || loaded != 1) fail("the bench engine did not load");
    env->DeleteLocalRef(engine);
    env->DeleteLocalRef(library);

    for (auto [name, method] : {std::pair{"native", "playLoop"}, std::pair{"empty", "emptyLoop"}}) {
        jmethodID loop = static_method(env, cls, method, "(II)I");
        add(std::string("forward/") + name, [cls, loop](benchmark::State &state) {
            JNIEnv *env = bench::env();
            for (auto _ : state) {
                benchmark::DoNotOptimize(env->CallStaticIntMethod(cls, loop, kObject, kCallsPerIteration));
            }
            state.counters["calls"] = kCallsPerIteration;
        });
    }

    void *handle = dlopen(MORVANT_BENCH_ENGINE, RTLD_NOW);
    if (handle == nullptr) fail("cannot dlopen the bench engine");
    add("forward/dlsym", [handle](benchmark::State &state) {
        for (auto _ : state) {
            auto play = reinterpret_cast<int (*)(int)>(dlsym(handle, "VLC_Play"));
            benchmark::DoNotOptimize(play(kObject));
        }
        state.counters["calls"] = 1;
    });
}

void register_by_name(JNIEnv *env, jclass cls) {
    jobject local = env->AllocObject(cls);
    jobject obj = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    jmethodID add_id = env->GetMethodID(cls, "add", "(I)I");
    jfieldID value_id = env->GetFieldID(cls, "value", "I");
    if (add_id == nullptr || value_id == nullptr) fail("no BenchCalls.add or BenchCalls.value");

    add("byname/call/jnu", [obj](benchmark::State &state) {
        JNIEnv *env = bench::env();
        jboolean thrown = JNI_FALSE;
        for (auto _ : state) {
            benchmark::DoNotOptimize(JNU_CallMethodByName(env, &thrown, obj, "add", "(I)I", 1).i);
        }
        if (thrown) fail("JNU_CallMethodByName threw");
    });
    add("byname/call/direct", [obj, add_id](benchmark::State &state) {
        JNIEnv *env = bench::env();
        for (auto _ : state) benchmark::DoNotOptimize(env->CallIntMethod(obj, add_id, 1));
    });
    add("byname/getfield/jnu", [obj](benchmark::State &state) {
        JNIEnv *env = bench::env();
        jboolean thrown = JNI_FALSE;
        for (auto _ : state) {
            benchmark::DoNotOptimize(JNU_GetFieldByName(env, &thrown, obj, "value", "I").i);
        }
        if (thrown) fail("JNU_GetFieldByName threw");
    });
    add("byname/getfield/direct", [obj, value_id](benchmark::State &state) {
        JNIEnv *env = bench::env();
        for (auto _ : state) benchmark::DoNotOptimize(env->GetIntField(obj, value_id));
    });
    add("byname/setfield/jnu", [obj](benchmark::State &state) {
        JNIEnv *env = bench::env();
        jboolean thrown = JNI_FALSE;
        for (auto _ : state) {
            JNU_SetFieldByName(env, &thrown, obj, "value", "I", 7);
            benchmark::ClobberMemory();
        }
        if (thrown) fail("JNU_SetFieldByName threw");
    });
    add("byname/setfield/direct", [obj, value_id](benchmark::State &state) {
        JNIEnv *env = bench::env();
        for (auto _ : state) {
            env->SetIntField(obj, value_id, 7);
            benchmark::ClobberMemory();
        }
    });
}

}  // namespace

void register_call_benchmarks() {
    JNIEnv *e = env();
    jclass cls = bench_class(e);
    register_forwarding(e, cls);
    register_by_name(e, cls);
}

}  // namespace morvant::bench
