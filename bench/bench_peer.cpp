/*
 * Converts between Java strings and null-terminated byte strings in Latin-1 or windows-1252, with
 * simdutf doing the bulk of the work as Latin-1. Encoding narrows the string's units in runs and
 * resumes after each unit simdutf rejects. Decoding widens all the bytes first and then overwrites
 * the units windows-1252 maps differently, so the patch must follow the widening. Encoded bytes
 * come from malloc and stay the caller's until handed to ReleasePlatformChars.
 */
#include "bench_peer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "char_maps_paths.h"
#include "simdutf.h"

namespace morvant::bench::peer {
namespace {

constexpr std::size_t StackUnits = 512;

// simdutf has no windows-1252: its Latin-1 widening, then the bytes 0x80 to
// 0x9F (the signed bytes below -96) found and patched, 32 bytes a step where
// the processor has AVX2.
void PatchUnits(const char *in, std::size_t at, std::size_t n, char16_t *out) {
    for (std::size_t i = at; i < n; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        // Other units are left alone, so out must already hold the Latin-1 widening.
        if (b >= 0x80 && b < 0xA0) out[i] = jnu::windows1252DecodeTable[b - 0x80];
    }
}

#if defined(__x86_64__)
// Built for AVX2 whatever the rest of the file targets, so it may run only after the processor
// check in PatchWindows1252.
__attribute__((target("avx2"))) void PatchWindows1252Avx2(const char *in, std::size_t n,
                                                          char16_t *out) {
    std::size_t i = 0;
    const __m256i limit = _mm256_set1_epi8(-96);
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        const auto found = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(limit, v)));
        if (found != 0) PatchUnits(in, i, i + 32, out);
    }
    // The tail of under 32 bytes: with n = 70 the loop covers 0 to 63 and this call 64 to 69.
    PatchUnits(in, i, n, out);
}
#endif

void PatchWindows1252(const char *in, std::size_t n, char16_t *out) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return PatchWindows1252Avx2(in, n, out);
#endif
    PatchUnits(in, 0, n, out);
}

}  // namespace

const char *PlatformChars(JNIEnv *env, jstring str, bool windows1252) {
    const auto n = static_cast<std::size_t>(env->GetStringLength(str));
    const jchar *chars = env->GetStringCritical(str, nullptr);
    if (chars == nullptr) return nullptr;
    auto *out = static_cast<char *>(std::malloc(n < 3 ? 4 : n + 1));
    if (out == nullptr) {
        // The critical region must be closed on this path too.
        env->ReleaseStringCritical(str, chars);
        return nullptr;
    }
    const auto *in = reinterpret_cast<const char16_t *>(chars);
    // Every unit up to U+00FF is its byte in both modes; simdutf stops at each
    // one above, which the mode replaces.
    for (std::size_t done = 0; done < n;) {
        const simdutf::result r =
            simdutf::convert_utf16le_to_latin1_with_errors(in + done, n - done, out + done);
        if (r.error == simdutf::error_code::SUCCESS) break;
        // The count is relative to this run: for a, b, U+20AC, c the first run stops at 2, slot 2
        // is filled by the mode, and the next run starts at 3.
        done += r.count;
        out[done] = windows1252 ? jnu::Windows1252Byte(chars[done]) : '?';
        ++done;
    }
    out[n] = '\0';
    env->ReleaseStringCritical(str, chars);
    return out;
}

void ReleasePlatformChars(const char *chars) {
    std::free(const_cast<char *>(chars));
}

jstring NewStringPlatform(JNIEnv *env, const char *str, bool windows1252) {
    const std::size_t n = std::strlen(str);
    char16_t stack[StackUnits];
    char16_t *heap = nullptr;
    // Each byte widens to one unit and NewString takes a length, so n units suffice without a
    // terminator: 512 bytes still fit the stack, 513 go to the heap.
    if (n > StackUnits) {
        heap = static_cast<char16_t *>(std::malloc(n * sizeof(char16_t)));
        if (heap == nullptr) return nullptr;
    }
    char16_t *units = heap != nullptr ? heap : stack;
    const std::size_t widened = simdutf::convert_latin1_to_utf16le(str, n, units);
    if (windows1252) PatchWindows1252(str, widened, units);
    jstring result = env->NewString(reinterpret_cast<const jchar *>(units), static_cast<jsize>(n));
    if (heap != nullptr) std::free(heap);
    return result;
}

std::string Implementation() {
    return std::string(simdutf::get_active_implementation()->name());
}

}  // namespace morvant::bench::peer
