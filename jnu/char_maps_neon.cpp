// The NEON path of ARM, in 16-unit blocks: the narrowings split into a fast
// block and a rest loop as the x86 ones are (char_maps_blocks.h), the
// widenings in one loop of blocks that map every byte; inputs shorter than a
// block in the scalar loop. On 32-bit ARM, where NEON is optional, this file
// is compiled for it and its path taken only where the processor has it
// (NeonUsable).
#if defined(__arm__) && defined(__GNUC__)
#pragma GCC target("fpu=neon")
#endif

#include "char_maps.h"
#include "char_maps_blocks.h"

#if MORVANT_CHAR_MAPS_NEON

#include <arm_neon.h>

#include <cstdint>
#include <utility>

namespace morvant::jnu {
namespace {

// The instructions that only AArch64 has, in forms that 32-bit ARM has too.
#if defined(__aarch64__)
inline uint8x16_t EvenBytes(uint8x16_t a, uint8x16_t b) {
    return vuzp1q_u8(a, b);
}
inline uint16x8_t WidenHighHalf(uint8x16_t v) {
    return vmovl_high_u8(v);
}
inline uint8x16_t Negative(int8x16_t v) {
    return vcltzq_s8(v);
}
inline uint8x16x2_t Interleave(uint8x16_t a, uint8x16_t b) {
    return {{vzip1q_u8(a, b), vzip2q_u8(a, b)}};
}
// The bytes of a 32-byte table at each index; beyond it, fallback's byte or zero.
inline uint8x16_t Lookup32Or(uint8x16_t fallback, uint8x16x2_t table, uint8x16_t index) {
    return vqtbx2q_u8(fallback, table, index);
}
inline uint8x16_t Lookup32(uint8x16x2_t table, uint8x16_t index) {
    return vqtbl2q_u8(table, index);
}
#else
inline uint8x16_t EvenBytes(uint8x16_t a, uint8x16_t b) {
    return vuzpq_u8(a, b).val[0];
}
inline uint16x8_t WidenHighHalf(uint8x16_t v) {
    return vmovl_u8(vget_high_u8(v));
}
inline uint8x16_t Negative(int8x16_t v) {
    return vcltq_s8(v, vdupq_n_s8(0));
}
inline uint8x16x2_t Interleave(uint8x16_t a, uint8x16_t b) {
    return vzipq_u8(a, b);
}
// 32-bit ARM looks up eight indexes at a time in a table of four 8-byte rows.
inline uint8x8x4_t Rows(uint8x16x2_t table) {
    return {{vget_low_u8(table.val[0]), vget_high_u8(table.val[0]), vget_low_u8(table.val[1]),
             vget_high_u8(table.val[1])}};
}
inline uint8x16_t Lookup32Or(uint8x16_t fallback, uint8x16x2_t table, uint8x16_t index) {
    const uint8x8x4_t rows = Rows(table);
    return vcombine_u8(vtbx4_u8(vget_low_u8(fallback), rows, vget_low_u8(index)),
                       vtbx4_u8(vget_high_u8(fallback), rows, vget_high_u8(index)));
}
inline uint8x16_t Lookup32(uint8x16x2_t table, uint8x16_t index) {
    const uint8x8x4_t rows = Rows(table);
    return vcombine_u8(vtbl4_u8(rows, vget_low_u8(index)), vtbl4_u8(rows, vget_high_u8(index)));
}
#endif

using blocks::Blocks;
using blocks::Loop;
using blocks::RestBlocks;

inline const std::uint8_t *Bytes(const char *p) {
    return reinterpret_cast<const std::uint8_t *>(p);
}
inline uint8x16_t Bytes(uint16x8_t v) {
    return vreinterpretq_u8_u16(v);
}

// The low bytes of the units of a and b, in order.
inline void Pack16Store(uint16x8_t a, uint16x8_t b, char *out) {
    vst1q_u8(reinterpret_cast<std::uint8_t *>(out), EvenBytes(Bytes(a), Bytes(b)));
}

// ---- Narrowing: 16 units ----------------------------------------------------

// Zero when every unit is below Limit (0x80 or 0x100): the saturating shift
// keeps a non-zero byte of every unit at or above it.
template <unsigned Limit>
inline std::uint64_t UnitsAbove(uint16x8_t v) {
    static_assert(Limit == 0x80 || Limit == 0x100);
    constexpr int Shift = Limit == 0x80 ? 7 : 8;
    return vget_lane_u64(vreinterpret_u64_u8(vqshrn_n_u16(v, Shift)), 0);
}

template <unsigned Limit>
inline bool Pack16Neon(const jchar *in, char *out) {
    const uint16x8_t a = vld1q_u16(in);
    const uint16x8_t b = vld1q_u16(in + 8);
    if (__builtin_expect(UnitsAbove<Limit>(vorrq_u16(a, b)) != 0, 0)) return false;
    Pack16Store(a, b, out);
    return true;
}

// '?' in place of every unit at or above Limit; what stays fits a byte.
template <unsigned Limit>
inline uint16x8_t ClampUnits(uint16x8_t v) {
    return vbslq_u16(vcgeq_u16(v, vdupq_n_u16(Limit)), vdupq_n_u16('?'), v);
}

template <unsigned Limit>
inline void Clamp16Neon(const jchar *in, char *out) {
    Pack16Store(ClampUnits<Limit>(vld1q_u16(in)), ClampUnits<Limit>(vld1q_u16(in + 8)), out);
}

inline void Patch16Windows1252Neon(const jchar *in, char *out) {
    const uint16x8_t a = vld1q_u16(in);
    const uint16x8_t b = vld1q_u16(in + 8);
    const uint16x8_t aAbove = vcgeq_u16(a, vdupq_n_u16(0x100));
    const uint16x8_t bAbove = vcgeq_u16(b, vdupq_n_u16(0x100));
    const uint16x8_t q = vdupq_n_u16('?');
    Pack16Store(vbslq_u16(aAbove, q, a), vbslq_u16(bAbove, q, b), out);
    // NEON has no movemask: the shift narrows the 16 mask bytes to a nibble each.
    const uint8x16_t above = EvenBytes(Bytes(aAbove), Bytes(bAbove));
    const std::uint64_t nibbles =
        vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(above), 4)), 0);
    blocks::PatchWindows1252<4>(in, out, nibbles & 0x1111111111111111u);
}

// ---- Widening: 16 bytes -------------------------------------------------------

inline void Widen16Store(uint8x16_t bytes, jchar *out) {
    vst1q_u16(out, vmovl_u8(vget_low_u8(bytes)));
    vst1q_u16(out + 8, WidenHighHalf(bytes));
}

inline void Widen16Latin1Neon(const char *in, jchar *out) {
    Widen16Store(vld1q_u8(Bytes(in)), out);
}

inline void Replace16Neon(const char *in, jchar *out) {
    const uint8x16_t v = vld1q_u8(Bytes(in));
    Widen16Store(vbslq_u8(Negative(vreinterpretq_s8_u8(v)), vdupq_n_u8('?'), v), out);
}

// The decode table as lookup tables of 16 bytes: the units' low bytes and
// their high bytes, each of units 0-15 and 16-31.
template <unsigned Shift, std::size_t First, std::size_t... I>
constexpr uint8x16_t DecodeTableBytes(std::index_sequence<I...>) {
    return uint8x16_t{static_cast<std::uint8_t>(windows1252DecodeTable[First + I] >> Shift)...};
}
constexpr auto Sixteen = std::make_index_sequence<16>();
constexpr uint8x16_t DecodeLow0 = DecodeTableBytes<0, 0>(Sixteen);
constexpr uint8x16_t DecodeLow1 = DecodeTableBytes<0, 16>(Sixteen);
constexpr uint8x16_t DecodeHigh0 = DecodeTableBytes<8, 0>(Sixteen);
constexpr uint8x16_t DecodeHigh1 = DecodeTableBytes<8, 16>(Sixteen);

// Every byte through the tables, without a branch: an index beyond them keeps
// the byte itself (tbx) with a zero high byte (tbl).
inline void Table16Windows1252Neon(const char *in, jchar *out) {
    const uint8x16_t v = vld1q_u8(Bytes(in));
    const uint8x16_t index = vsubq_u8(v, vdupq_n_u8(0x80));
    const uint8x16_t low = Lookup32Or(v, uint8x16x2_t{{DecodeLow0, DecodeLow1}}, index);
    const uint8x16_t high = Lookup32(uint8x16x2_t{{DecodeHigh0, DecodeHigh1}}, index);
    const uint8x16x2_t units = Interleave(low, high);
    vst1q_u8(reinterpret_cast<std::uint8_t *>(out), units.val[0]);
    vst1q_u8(reinterpret_cast<std::uint8_t *>(out + 8), units.val[1]);
}

// From the first block that does not map, spans mapped in blocks and the fast
// test again (blocks::RestThenFast), as on x86.
template <unsigned Limit, void (*Map)(const jchar *, char *), Loop<jchar, char> Short>
constexpr auto NeonNarrow = Blocks<
    16, jchar, char, Pack16Neon<Limit>,
    blocks::RestThenFast<16, 16, jchar, char, RestBlocks<16, jchar, char, Map>, Pack16Neon<Limit>>,
    Short>;
constexpr auto NeonNarrowLatin1 = NeonNarrow<0x100, Clamp16Neon<0x100>, ScalarNarrowLatin1>;
constexpr auto NeonNarrowAscii = NeonNarrow<0x80, Clamp16Neon<0x80>, ScalarNarrowAscii>;
constexpr auto NeonNarrowWindows1252 =
    NeonNarrow<0x100, Patch16Windows1252Neon, ScalarNarrowWindows1252>;

// The widenings map every block in one loop, without a test: NEON selects and
// looks up the bytes of an ASCII or windows-1252 block in fewer instructions
// than a test of the block and the plain widening take (bench/README.md).
template <void (*Block)(const char *, jchar *), Loop<char, jchar> Short>
constexpr auto WidenBlocks = Blocks<16, char, jchar, blocks::Always<char, jchar, Block>,
                                    RestBlocks<16, char, jchar, Block>, Short>;
constexpr auto NeonWidenLatin1 = WidenBlocks<Widen16Latin1Neon, ScalarWidenLatin1>;
constexpr auto NeonWidenAscii = WidenBlocks<Replace16Neon, ScalarWidenAscii>;
constexpr auto NeonWidenWindows1252 = WidenBlocks<Table16Windows1252Neon, ScalarWidenWindows1252>;

}  // namespace

const CharMapPath NeonCharMaps = {
    "neon",          NeonNarrowLatin1, NeonNarrowAscii,      NeonNarrowWindows1252,
    NeonWidenLatin1, NeonWidenAscii,   NeonWidenWindows1252,
};

}  // namespace morvant::jnu

#endif
