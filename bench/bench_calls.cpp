// The forwarding native and the by-name functions, each next to its limit:
//   forward/{native,empty,dlsym}: VLC_Play from Java; an empty native from
//     Java; dlsym of "VLC_Play" plus the call, from C++. Per call.
//   forward/volumefloat: VLC_VolumeSet declared with a float value, from
//     Java: the forwarding plus finding out how the value arrives. Per call.
//   byname/{call,getfield,setfield}/{jnu,direct}: the JNU_ function against
//     the same JNI call with an ID looked up once.
#include <dlfcn.h>

#include <string>

#include <morvant/jnu.h>
#include "bench.h"

namespace morvant::bench {
namespace {

// Set-up happens at registration: the class is found, its natives are bound, the bench engine is
// loaded through Java's setUp, and the method and field IDs are looked up. The benchmark bodies
// run later and capture only those IDs, global references and a library handle, which stay valid
// after the registering functions return. Any failed check ends the run through Fail.
constexpr jint CallsPerIteration = 1000;
// The bench engine only returns this number or adds to it, so no real object has to stand behind
// it.
constexpr jint Object = 1;

// Returns its argument just as the bench engine's VLC_Play does, so the two loops differ by the
// forwarding alone.
jint JNICALL EmptyNative(JNIEnv *, jclass, jint object) {
    return object;
}

jclass BenchClass(JNIEnv *env) {
    jclass local = env->FindClass("org/tessaline/morvant/bench/BenchCalls");
    if (local == nullptr) Fail("no class BenchCalls");
    // The global reference is kept to the end of the process: the bodies call through it, and it
    // stops the class from being unloaded, which would make the IDs invalid.
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

jmethodID StaticMethod(JNIEnv *env, jclass cls, const char *name, const char *sig) {
    jmethodID id = env->GetStaticMethodID(cls, name, sig);
    if (id == nullptr) Fail(std::string("no method ") + name);
    return id;
}

// The library's export, found by name: its parameter list is the library's
// affair.
void *LibraryExport(const char *name) {
    // The handle is never closed, so the address stays good for as long as the native is bound to
    // it.
    void *library = dlopen(MORVANT_LIBRARY, RTLD_NOW);
    // The null check matters because dlsym may take a null handle to mean a search of the default
    // scope.
    void *symbol = library != nullptr ? dlsym(library, name) : nullptr;
    if (symbol == nullptr) Fail(std::string("no export ") + name);
    return symbol;
}

void RegisterForwarding(JNIEnv *env, jclass cls) {
    // Explicit binding is needed here: EmptyNative is not exported, and the library's symbol
    // carries another class's name, so the JVM would not find it for BenchCalls. In that symbol
    // "_1" is JNI's escape for an underscore.
    JNINativeMethod natives[] = {
        {const_cast<char *>("emptyNative"), const_cast<char *>("(I)I"),
         reinterpret_cast<void *>(EmptyNative)},
        {const_cast<char *>("VLC_VolumeSet"), const_cast<char *>("(IF)I"),
         LibraryExport("Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1VolumeSet")},
    };
    if (env->RegisterNatives(cls, natives, 2) != 0) Fail("RegisterNatives failed");
    jstring library = env->NewStringUTF(MORVANT_LIBRARY);
    jstring engine = env->NewStringUTF(MORVANT_BENCH_ENGINE);
    const jint loaded = env->CallStaticIntMethod(
        cls, StaticMethod(env, cls, "setUp", "(Ljava/lang/String;Ljava/lang/String;)I"), library,
        engine);
    // After an exception the returned value means nothing, so both are checked.
    if (env->ExceptionCheck() || loaded != 1) Fail("the bench engine did not load");
    env->DeleteLocalRef(engine);
    env->DeleteLocalRef(library);

    for (auto [name, method] : {std::pair{"native", "playLoop"}, std::pair{"empty", "emptyLoop"},
                                std::pair{"volumefloat", "volumeLoop"}}) {
        jmethodID loop = StaticMethod(env, cls, method, "(II)I");
        // The loop ID is captured by value, since the body runs after this iteration's variables
        // are gone.
        Add(std::string("forward/") + name, [cls, loop](benchmark::State &state) {
            JNIEnv *env = bench::Env();
            for (auto _ : state) {
                // One call into Java makes the whole loop run, so the cost of entering Java is
                // spread over 1000 native calls.
                benchmark::DoNotOptimize(
                    env->CallStaticIntMethod(cls, loop, Object, CallsPerIteration));
            }
            // Lets a reader get the per-call time: an iteration of 5000 ns with 1000 calls is 5 ns
            // each.
            state.counters["calls"] = CallsPerIteration;
        });
    }

    // RTLD_NOW resolves the engine's symbols here, outside the timed loop.
    void *handle = dlopen(MORVANT_BENCH_ENGINE, RTLD_NOW);
    if (handle == nullptr) Fail("cannot dlopen the bench engine");
    Add("forward/dlsym", [handle](benchmark::State &state) {
        for (auto _ : state) {
            // The lookup stays inside the loop because it is part of what is measured; calling
            // through the pointer also keeps the compiler from inlining the function.
            auto play = reinterpret_cast<int (*)(int)>(dlsym(handle, "VLC_Play"));
            benchmark::DoNotOptimize(play(Object));
        }
        state.counters["calls"] = 1;
    });
}

void RegisterByName(JNIEnv *env, jclass cls) {
    // AllocObject runs no constructor, so the class needs no particular one and "value" starts at
    // 0.
    jobject local = env->AllocObject(cls);
    jobject obj = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    jmethodID addId = env->GetMethodID(cls, "add", "(I)I");
    jfieldID valueId = env->GetFieldID(cls, "value", "I");
    if (addId == nullptr || valueId == nullptr) Fail("no BenchCalls.add or BenchCalls.value");

    Add("byname/call/jnu", [obj](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        jboolean thrown = JNI_FALSE;
        for (auto _ : state) {
            // The result is a jvalue; the member read must match the signature's return type, here
            // int.
            benchmark::DoNotOptimize(JNU_CallMethodByName(env, &thrown, obj, "add", "(I)I", 1).i);
        }
        // Checked after the loop, where the timer has stopped, so the check adds nothing to the
        // result.
        if (thrown) Fail("JNU_CallMethodByName threw");
    });
    Add("byname/call/direct", [obj, addId](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) benchmark::DoNotOptimize(env->CallIntMethod(obj, addId, 1));
    });
    Add("byname/getfield/jnu", [obj](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        jboolean thrown = JNI_FALSE;
        for (auto _ : state) {
            benchmark::DoNotOptimize(JNU_GetFieldByName(env, &thrown, obj, "value", "I").i);
        }
        if (thrown) Fail("JNU_GetFieldByName threw");
    });
    Add("byname/getfield/direct", [obj, valueId](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) benchmark::DoNotOptimize(env->GetIntField(obj, valueId));
    });
    Add("byname/setfield/jnu", [obj](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        jboolean thrown = JNI_FALSE;
        for (auto _ : state) {
            JNU_SetFieldByName(env, &thrown, obj, "value", "I", 7);
            // A store yields no value to hand to DoNotOptimize; this makes the compiler assume
            // that memory is read, so pending writes are not dropped.
            benchmark::ClobberMemory();
        }
        if (thrown) Fail("JNU_SetFieldByName threw");
    });
    Add("byname/setfield/direct", [obj, valueId](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) {
            env->SetIntField(obj, valueId, 7);
            // Same barrier as in the by-name case, so that it weighs equally on both sides.
            benchmark::ClobberMemory();
        }
    });
}

}  // namespace

void RegisterCallBenchmarks() {
    JNIEnv *e = Env();
    jclass cls = BenchClass(e);
    RegisterForwarding(e, cls);
    RegisterByName(e, cls);
}

}  // namespace morvant::bench
