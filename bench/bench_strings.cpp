// Encoding and decoding in one mode, each next to its references:
//   encode/<mode>/<stored>/<chars>/{jnu,memcpy,floorloop,utfchars,getbytes,floor,peer}
//   decode/<mode>/<bytes>/{jnu,newstring,newstringutf,peer}
// <stored> is how the JVM keeps the string: latin1, or utf16 when one
// character lies above U+00FF. The peer (bench_peer.h) runs in the Latin-1
// and windows-1252 modes.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <morvant/jnu.h>
#include "bench.h"
#include "bench_peer.h"
#include "char_maps_paths.h"
#include "kernel_floor.h"

namespace morvant::bench {
namespace {

constexpr std::size_t EncodeSizes[] = {16, 64, 256, 4096, 1 << 20};
constexpr std::size_t DecodeSizes[] = {16, 512, 513, 4096, 65536, 1 << 20};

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

// The modes that the peer converts in, and whether as windows-1252.
bool PeerMode(const Mode &mode, bool &windows1252) {
    windows1252 = std::strcmp(mode.name, "cp1252") == 0;
    return windows1252 || std::strcmp(mode.name, "latin1") == 0;
}

// The peer's platform string must be ours, byte for byte.
void CheckPeerEncode(JNIEnv *env, jstring str, std::size_t n, bool windows1252) {
    const char *ours = JNU_GetStringPlatformChars(env, str, nullptr);
    const char *peers = peer::PlatformChars(env, str, windows1252);
    if (ours == nullptr || peers == nullptr || std::memcmp(ours, peers, n + 1) != 0)
        Fail("the peer's platform string differs from ours");
    JNU_ReleaseStringPlatformChars(env, str, ours);
    peer::ReleasePlatformChars(peers);
}

// And its Java string ours, unit for unit.
void CheckPeerDecode(JNIEnv *env, const std::string &bytes, bool windows1252) {
    jstring ours = JNU_NewStringPlatform(env, bytes.c_str());
    jstring peers = peer::NewStringPlatform(env, bytes.c_str(), windows1252);
    if (ours == nullptr || peers == nullptr) Fail("a decoding for the peer's check failed");
    const jsize n = env->GetStringLength(ours);
    std::vector<jchar> a(n), b(n);
    env->GetStringRegion(ours, 0, n, a.data());
    if (env->GetStringLength(peers) == n) env->GetStringRegion(peers, 0, n, b.data());
    if (a != b) Fail("the peer's Java string differs from ours");
    env->DeleteLocalRef(peers);
    env->DeleteLocalRef(ours);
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

    bool windows1252 = false;
    if (PeerMode(mode, windows1252)) {
        CheckPeerEncode(e, str, n, windows1252);
        Add(prefix + "peer", [str, windows1252](benchmark::State &state) {
            JNIEnv *env = bench::Env();
            for (auto _ : state) {
                const char *bytes = peer::PlatformChars(env, str, windows1252);
                benchmark::DoNotOptimize(bytes);
                peer::ReleasePlatformChars(bytes);
            }
        });
    }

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
    bool windows1252 = false;
    if (PeerMode(mode, windows1252)) {
        CheckPeerDecode(Env(), *bytes, windows1252);
        Add(prefix + "peer", [bytes, windows1252](benchmark::State &state) {
            JNIEnv *env = bench::Env();
            for (auto _ : state) {
                jstring s = peer::NewStringPlatform(env, bytes->c_str(), windows1252);
                if (s == nullptr) Fail("the peer's decoding failed");
                env->DeleteLocalRef(s);
            }
        });
    }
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
    benchmark::AddCustomContext("simdutf", peer::Implementation());
    bool windows1252 = false;
    if (PeerMode(mode, windows1252)) {
        // Every byte, and every unit up to past the last windows-1252 one.
        std::string bytes(255, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i + 1);
        CheckPeerDecode(Env(), bytes, windows1252);
        std::vector<jchar> units(0x2200);
        for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<jchar>(i + 1);
        jstring all = GlobalString(Env(), units);
        CheckPeerEncode(Env(), all, units.size(), windows1252);
        Env()->DeleteGlobalRef(all);
    }
    for (bool utf16 : {false, true}) {
        for (std::size_t n : EncodeSizes) RegisterEncode(mode, n, utf16);
    }
    for (std::size_t n : DecodeSizes) RegisterDecode(mode, n);
}

}  // namespace morvant::bench
