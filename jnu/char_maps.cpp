// The tables, the portable scalar mappings and the choice of the path that
// the public mapping functions take.
#include "char_maps.h"

#include <atomic>

#if defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
#endif

#include "char_maps_paths.h"

namespace morvant::jnu {

namespace {

constexpr char Replacement = '?';

const CharMapPath &SelectCharMaps() noexcept {
#if MORVANT_CHAR_MAPS_X86
    return Avx2Usable() ? Avx2CharMaps : Sse2Usable() ? Sse2CharMaps : ScalarCharMaps;
#elif MORVANT_CHAR_MAPS_NEON
    return NeonUsable() ? NeonCharMaps : ScalarCharMaps;
#else
    return ScalarCharMaps;
#endif
}

}  // namespace

#if MORVANT_CHAR_MAPS_NEON
// Every 64-bit ARM processor has NEON; on 32-bit ARM the kernel's record of the processor's
// features tells (the x86 paths ask cpuid).
bool NeonUsable() noexcept {
#if defined(__aarch64__)
    return true;
#else
    return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
}
#endif

// Chosen on the first call rather than at load time: loading the library runs
// none of its code. Racing first calls store the same pointer.
std::atomic<const CharMapPath *> chosenCharMaps{nullptr};

MORVANT_KERNEL void ScalarNarrowLatin1(const jchar *in, std::size_t n, char *out) noexcept {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] < 0x100 ? static_cast<char>(in[i]) : Replacement;
}

MORVANT_KERNEL void ScalarNarrowAscii(const jchar *in, std::size_t n, char *out) noexcept {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] < 0x80 ? static_cast<char>(in[i]) : Replacement;
}

MORVANT_KERNEL void ScalarWidenLatin1(const char *in, std::size_t n, jchar *out) noexcept {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(in[i]);
}

MORVANT_KERNEL void ScalarWidenAscii(const char *in, std::size_t n, jchar *out) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        out[i] = b < 0x80 ? b : static_cast<jchar>(Replacement);
    }
}

MORVANT_KERNEL void ScalarNarrowWindows1252(const jchar *in, std::size_t n, char *out) noexcept {
    for (std::size_t i = 0; i < n; ++i) out[i] = Windows1252Byte(in[i]);
}

MORVANT_KERNEL void ScalarWidenWindows1252(const char *in, std::size_t n, jchar *out) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? windows1252DecodeTable[b - 0x80] : b;
    }
}

const CharMapPath ScalarCharMaps = {
    "scalar",          ScalarNarrowLatin1, ScalarNarrowAscii,      ScalarNarrowWindows1252,
    ScalarWidenLatin1, ScalarWidenAscii,   ScalarWidenWindows1252,
};

const CharMapPath &ChooseCharMaps() noexcept {
    const CharMapPath *path = &SelectCharMaps();
    chosenCharMaps.store(path, std::memory_order_release);
    return *path;
}

}  // namespace morvant::jnu
