// Encoding and decoding in one mode, each next to its references:
//   encode/<mode>/<stored>/<chars>/{jnu,memcpy,floorloop,utfchars,getbytes,floor}
//   decode/<mode>/<bytes>/{jnu,newstring,newstringutf}
// <stored> is how the JVM keeps the string: latin1, or utf16 when one
// character lies above U+00FF.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <morvant/jnu.h>
#include "bench.h"
#include "char_maps_paths.h"
#include "kernel_floor.h"

namespace morvant::bench {
namespace {

constexpr std::size_t EncodeSizes[] = {16, 64, 256, 4096, 1 << 20};
constexpr std::size_t DecodeSizes[] = {16, 512, 513, 4096, 1 << 20};

// The floor loop of the widest instruction set here: reads 2n bytes, writes n,
// maps nothing.
jnu::NarrowFn NarrowFloor() {
#if MORVANT_CHAR_MAPS_X86
    return jnu::Avx2Usable() ? NarrowFloorAvx2 : NarrowFloorSse2;
#else
    return jnu::ScalarNarrowLatin1;
#endif
}

struct AlignedFree {
    void operator()(void *p) const { std::free(p); }
};
using Aligned = std::unique_ptr<char, AlignedFree>;

// A buffer on a 64-byte boundary, so the memory limit does not depend on
// where malloc happened to put it.
Aligned AlignedBuffer(std::size_t bytes) {
    const std::size_t rounded = (bytes + 63) / 64 * 64;
    auto *p = static_cast<char *>(std::aligned_alloc(64, rounded == 0 ? 64 : rounded));
    if (p == nullptr) Fail("out of memory");
    return Aligned(p);
}

// Text with an accented letter every eighth character; the UTF-16-stored one
// has a euro sign in the middle, in the range of windows-1252 alone.
std::vector<jchar> TextUnits(std::size_t n, bool utf16) {
    std::vector<jchar> units(n);
    for (std::size_t i = 0; i < n; ++i)
        units[i] = i % 8 == 7 ? 0xE9 : static_cast<jchar>('a' + i % 26);
    if (utf16) units[n / 2] = 0x20AC;
    return units;
}

jstring GlobalString(JNIEnv *env, const std::vector<jchar> &units) {
    jstring local = env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (local == nullptr) Fail("NewString failed");
    auto global = static_cast<jstring>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// GetStringCritical copies exactly the Latin-1-stored strings: a check that
// the JVM keeps each string as the benchmark name says.
void CheckStorage(JNIEnv *env, jstring s, bool utf16) {
    jboolean copied = JNI_FALSE;
    const jchar *chars = env->GetStringCritical(s, &copied);
    env->ReleaseStringCritical(s, chars);
    if ((copied == JNI_TRUE) == utf16) {
        std::fprintf(stderr, "morvant_bench: warning: a %s string is not stored as expected\n",
                     utf16 ? "UTF-16" : "Latin-1");
    }
}

void RegisterEncode(const Mode &mode, std::size_t n, bool utf16) {
    JNIEnv *e = Env();
    const auto units = TextUnits(n, utf16);
    jstring str = GlobalString(e, units);
    CheckStorage(e, str, utf16);
    const std::string prefix = std::string("encode/") + mode.name +
                               (utf16 ? "/utf16/" : "/latin1/") + std::to_string(n) + "/";

    Add(prefix + "jnu", [str](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) {
            const char *bytes = JNU_GetStringPlatformChars(env, str, nullptr);
            benchmark::DoNotOptimize(bytes);
            JNU_ReleaseStringPlatformChars(env, str, bytes);
        }
        if (env->ExceptionCheck()) Fail("JNU_GetStringPlatformChars threw");
    });

    // The memory limit: the string's UTF-16 bytes copied once.
    auto src = std::make_shared<Aligned>(AlignedBuffer(n * sizeof(jchar)));
    auto dst = std::make_shared<Aligned>(AlignedBuffer(n * sizeof(jchar)));
    std::memcpy(src->get(), units.data(), n * sizeof(jchar));
    Add(prefix + "memcpy", [src, dst, n](benchmark::State &state) {
        for (auto _ : state) {
            std::memcpy(dst->get(), src->get(), n * sizeof(jchar));
            benchmark::ClobberMemory();
        }
    });

    // The memory limit of a narrowing: 2n bytes read, n written.
    Add(prefix + "floorloop", [src, dst, n](benchmark::State &state) {
        const jnu::NarrowFn floor = NarrowFloor();
        for (auto _ : state) {
            floor(reinterpret_cast<const jchar *>(src->get()), n, dst->get());
            benchmark::ClobberMemory();
        }
    });

    Add(prefix + "utfchars", [str](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) {
            const char *utf = env->GetStringUTFChars(str, nullptr);
            benchmark::DoNotOptimize(utf);
            env->ReleaseStringUTFChars(str, utf);
        }
    });

    // What the conversion's design costs with no mapping: the JNI calls it
    // must make, its one allocation, and the floor loop reading the
    // characters and writing the bytes a conversion writes.
    Add(prefix + "floor", [str](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        const jnu::NarrowFn floor = NarrowFloor();
        for (auto _ : state) {
            const jsize length = env->GetStringLength(str);
            const jchar *chars = env->GetStringCritical(str, nullptr);
            const auto n = static_cast<std::size_t>(length);
            auto *out = static_cast<char *>(std::malloc(n + 1));
            floor(chars, n, out);
            out[n] = '\0';
            benchmark::DoNotOptimize(out);
            env->ReleaseStringCritical(str, chars);
            std::free(out);
        }
    });

    jstring charset =
        GlobalString(e, std::vector<jchar>(mode.charset, mode.charset + std::strlen(mode.charset)));
    jclass stringClass = e->FindClass("java/lang/String");
    jmethodID getBytes = e->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B");
    if (getBytes == nullptr) Fail("no String.getBytes(String)");
    e->DeleteLocalRef(stringClass);
    auto out = std::make_shared<Aligned>(AlignedBuffer(3 * n));
    Add(prefix + "getbytes", [str, charset, getBytes, out](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) {
            auto array = static_cast<jbyteArray>(env->CallObjectMethod(str, getBytes, charset));
            if (array == nullptr) Fail("String.getBytes failed");
            env->GetByteArrayRegion(array, 0, env->GetArrayLength(array),
                                    reinterpret_cast<jbyte *>(out->get()));
            benchmark::ClobberMemory();
            env->DeleteLocalRef(array);
        }
    });
}

void RegisterDecode(const Mode &mode, std::size_t n) {
    // Printable ASCII: the same text in every encoding, and valid for
    // NewStringUTF.
    auto bytes = std::make_shared<std::string>(n, '\0');
    for (std::size_t i = 0; i < n; ++i) (*bytes)[i] = static_cast<char>('a' + i % 26);
    auto wide = std::make_shared<std::vector<jchar>>(bytes->begin(), bytes->end());
    const std::string prefix = std::string("decode/") + mode.name + "/" + std::to_string(n) + "/";

    Add(prefix + "jnu", [bytes](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) {
            jstring s = JNU_NewStringPlatform(env, bytes->c_str());
            if (s == nullptr) Fail("JNU_NewStringPlatform failed");
            env->DeleteLocalRef(s);
        }
    });
    // The limit of a design that widens into a buffer and calls NewString.
    Add(prefix + "newstring", [wide](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) {
            jstring s = env->NewString(wide->data(), static_cast<jsize>(wide->size()));
            if (s == nullptr) Fail("NewString failed");
            env->DeleteLocalRef(s);
        }
    });
    Add(prefix + "newstringutf", [bytes](benchmark::State &state) {
        JNIEnv *env = bench::Env();
        for (auto _ : state) {
            jstring s = env->NewStringUTF(bytes->c_str());
            if (s == nullptr) Fail("NewStringUTF failed");
            env->DeleteLocalRef(s);
        }
    });
}

}  // namespace

void RegisterStringBenchmarks(const Mode &mode) {
    for (bool utf16 : {false, true}) {
        for (std::size_t n : EncodeSizes) RegisterEncode(mode, n, utf16);
    }
    for (std::size_t n : DecodeSizes) RegisterDecode(mode, n);
}

}  // namespace morvant::bench
