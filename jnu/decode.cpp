// Platform strings to Java strings.
#include "decode.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <morvant/jnu.h>
#include "char_maps.h"
#include "encoding.h"

namespace morvant::jnu {
namespace {

// From this length on, a string whose every byte decodes to the unit of its
// own value becomes a Java string of its bytes (StringOfBytes): the String
// constructor copies them once, where NewString would read a buffer of twice
// their size twice, to find that it can be stored in one byte a unit and to
// compress it. Below it the constructor's call costs more than it saves.
constexpr std::size_t ByteStringMinLength = 128;

// Whether one of the length bytes at str is above 0x7F or, with c1 set, in
// 0x80-0x9F. Where the target has vectors, 16 bytes a compare (signed: below 0,
// or below -96) and one branch per 64 bytes; elsewhere eight bytes a word.
bool AnyByteAbove7F(const char *str, std::size_t length, bool c1) {
    std::size_t i = 0;
#if defined(__SSE2__) || defined(__ARM_NEON)
    using Bytes = signed char __attribute__((vector_size(16)));
    const signed char limit = c1 ? -96 : 0;
    for (; length - i >= 64; i += 64) {
        Bytes below{};
        for (std::size_t k = 0; k < 64; k += sizeof(Bytes)) {
            Bytes bytes;
            std::memcpy(&bytes, str + i + k, sizeof bytes);
            below |= bytes < limit;
        }
        std::uint64_t halves[2];
        std::memcpy(halves, &below, sizeof halves);
        if ((halves[0] | halves[1]) != 0) return true;
    }
#else
    for (; length - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, str + i, sizeof word);
        // Bit 7 of each byte above 0x7F; for 0x80-0x9F also bits 6 and 5
        // (shifted to bit 7) clear.
        std::uint64_t hits = word & 0x8080808080808080u;
        if (c1) hits &= ~((word << 1) | (word << 2));
        if (hits != 0) return true;
    }
#endif
    for (; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(str[i]);
        if (byte >= 0x80 && (!c1 || byte < 0xA0)) return true;
    }
    return false;
}

// Whether the mapping turns every byte of str into the unit of the same
// value: Latin-1 always, US-ASCII when no byte is above 0x7F (each of those
// becomes '?'), windows-1252 when no byte lies in 0x80-0x9F.
[[gnu::noinline]] bool MapsToItsOwnUnits(const char *str, std::size_t length,
                                         WidenFn CharMapPath::*mapping) {
    if (mapping == &CharMapPath::widenLatin1) return true;
    return !AnyByteAbove7F(str, length, mapping == &CharMapPath::widenWindows1252);
}

// String(byte[] ascii, int hibyte), looked up on first use: with a high byte
// of zero each byte becomes the unit of its value, copied once into a
// one-byte-a-unit string. A failed lookup leaves the slot empty and its
// exception pending.
std::atomic<jmethodID> stringOfLowBytesId{nullptr};

jmethodID StringOfLowBytesId(JNIEnv *env, jclass stringClass) {
    if (jmethodID id = stringOfLowBytesId.load(std::memory_order_acquire)) return id;
    jmethodID id = env->GetMethodID(stringClass, "<init>", "([BI)V");
    if (id != nullptr) stringOfLowBytesId.store(id, std::memory_order_release);
    return id;
}

// A Java string made by construct (a call of one of String's constructors on
// a byte array) from the length bytes at str; null with the exception pending
// when a step fails. Two local references at most: the array and the result.
template <typename Construct>
jstring StringOfBytes(JNIEnv *env, const char *str, std::size_t length, Construct construct) {
    if (env->EnsureLocalCapacity(2) < 0) return nullptr;
    const auto n = static_cast<jsize>(length);
    jbyteArray bytes = env->NewByteArray(n);
    if (bytes == nullptr) return nullptr;
    env->SetByteArrayRegion(bytes, 0, n, reinterpret_cast<const jbyte *>(str));
    jstring result = construct(bytes);
    env->DeleteLocalRef(bytes);
    return result;
}

[[gnu::noinline]] jstring StringOfLowBytes(JNIEnv *env, const char *str, std::size_t length) {
    jclass stringClass = JNU_ClassString(env);
    if (stringClass == nullptr) return nullptr;
    jmethodID init = StringOfLowBytesId(env, stringClass);
    if (init == nullptr) return nullptr;
    return StringOfBytes(env, str, length, [&](jbyteArray bytes) {
        return static_cast<jstring>(env->NewObject(stringClass, init, bytes, jint{0}));
    });
}

// A long string of bytes that are their own units from its bytes; any other
// in one pass into a buffer of UTF-16 units, one call into the VM. Strings of
// up to 512 bytes need no heap at all. A string that no Java string can hold (a
// unit above U+00FF among more than MaxWideStringUnits) gives OutOfMemoryError,
// as other too-long input does, before its buffer is made: NewString would
// fail on it with NegativeArraySizeException. Called from one place, with the
// mapping as the member of the processor's path: inlined there (GCC keeps a
// function with a large frame out of line on its own), the export makes one
// frame and reaches the kernel in one indirect call.
[[gnu::always_inline]] inline jstring DecodeFast(JNIEnv *env, const char *str, std::size_t length,
                                                 WidenFn CharMapPath::*mapping) {
    if (length >= ByteStringMinLength && MapsToItsOwnUnits(str, length, mapping)) {
        return StringOfLowBytes(env, str, length);
    }
    const Widen widen = ActiveCharMaps().*mapping;
    if (length > MaxWideStringUnits && WidensAboveLatin1(str, length, widen)) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    jchar stack[DecodeStackUnits];
    jchar *heap = nullptr;
    if (length > DecodeStackUnits) {
        heap = static_cast<jchar *>(std::malloc(length * sizeof(jchar)));
        if (heap == nullptr) {
            JNU_ThrowOutOfMemoryError(env, nullptr);
            return nullptr;
        }
    }
    jchar *buffer = heap != nullptr ? heap : stack;
    widen(str, length, buffer);
    jstring result = env->NewString(buffer, static_cast<jsize>(length));
    if (heap != nullptr) std::free(heap);
    return result;
}

jstring DecodeGeneral(JNIEnv *env, const char *str, std::size_t length) {
    return StringOfBytes(env, str, length,
                         [env](jbyteArray bytes) { return StringOfPlatformBytes(env, bytes); });
}

// The length of str when a Java string can hold it whole. Found by a bounded
// search rather than strlen: a compiler takes strlen's result to be below
// PTRDIFF_MAX, which on a 32-bit target makes any check of it against the
// limit always true, so a longer string would get a buffer of 2n bytes
// computed modulo 2^32. The search stays within PTRDIFF_MAX bytes, so there a
// string must also be one byte shorter than the largest Java string.
bool DecodableStrlen(const char *str, std::size_t &length) {
    constexpr std::size_t MaxLength = std::min(
        static_cast<std::size_t>(std::numeric_limits<jsize>::max()), SIZE_MAX / sizeof(jchar));
    constexpr std::size_t SearchedBytes =
        std::min(MaxLength + 1, static_cast<std::size_t>(PTRDIFF_MAX));
    static_assert(DecodableLength(SearchedBytes - 1));
    const void *end = std::memchr(str, 0, SearchedBytes);
    if (end == nullptr) return false;
    length = static_cast<std::size_t>(static_cast<const char *>(end) - str);
    return true;
}

}  // namespace
}  // namespace morvant::jnu

using namespace morvant::jnu;

extern "C" {

JNIEXPORT jstring JNICALL JNU_NewStringPlatform(JNIEnv *env, const char *str) {
    EncodingMode mode;
    if (!ConversionMode(env, mode)) return nullptr;
    std::size_t length = 0;
    if (!DecodableStrlen(str, length)) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    WidenFn CharMapPath::*mapping = &CharMapPath::widenLatin1;
    switch (mode) {
        case ModeAscii:
            mapping = &CharMapPath::widenAscii;
            break;
        case ModeWindows1252:
            mapping = &CharMapPath::widenWindows1252;
            break;
        case ModeGeneral:
            return DecodeGeneral(env, str, length);
        case ModeUndetermined:
        case ModeLatin1:
            break;
    }
    return DecodeFast(env, str, length, mapping);
}

JNIEXPORT jstring NewStringPlatform(JNIEnv *env, const char *str) {
    return JNU_NewStringPlatform(env, str);
}

}  // extern "C"
