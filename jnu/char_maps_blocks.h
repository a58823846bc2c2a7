// The block loops of the 16-unit vector paths (SSE2 on x86, NEON on 64-bit
// ARM), whatever the instructions of their blocks.
//
// Inputs are walked in whole blocks; the last, partial block is done again as
// the block that ends at the last unit, overlapping the one before it (each
// element depends only on its own input unit, so the overlap rewrites the same
// values). A fast block maps a block whose every unit maps to itself in a few
// instructions and refuses any other; from the first block it refuses, the
// rest of the input goes out of line to a loop of blocks that map every unit
// (clamp to '?', the windows-1252 tables), so that the fast loop keeps its
// registers and text with frequent unmappable units keeps a branch-free loop.
#ifndef MORVANT_JNU_CHAR_MAPS_BLOCKS_H
#define MORVANT_JNU_CHAR_MAPS_BLOCKS_H

#include "char_maps_paths.h"

#if MORVANT_CHAR_MAPS_X86 || MORVANT_CHAR_MAPS_NEON

// Out of line, but not cold: text with frequent unmappable units runs there,
// and GCC optimises a cold function for size (no loads moved out of loops).
#define MORVANT_OUT_OF_LINE __attribute__((noinline))

namespace morvant::jnu::blocks {

template <typename In, typename Out>
using Loop = void (*)(const In *, std::size_t, Out *) noexcept;

// The elements of a block that the vector mapping leaves to windows-1252's
// tables, mapped one by one by Map, by the bits of a mask with Stride bits per
// element, the lowest of them set for such an element: the units above
// U+00FF of a narrowing, the bytes 0x80 to 0x9F of a widening.
template <unsigned Stride, typename In, typename Out, Out (*Map)(In), typename Mask>
inline void PatchWindows1252(const In *in, Out *out, Mask table) {
    for (; table != 0; table &= table - 1) {
        const unsigned bit =
            sizeof(Mask) <= sizeof(unsigned) ? __builtin_ctz(table) : __builtin_ctzll(table);
        const unsigned i = bit / Stride;
        out[i] = Map(in[i]);
    }
}
template <unsigned Stride, typename Mask>
inline void PatchWindows1252(const jchar *in, char *out, Mask above) {
    PatchWindows1252<Stride, jchar, char, Windows1252ByteAbove>(in, out, above);
}
template <unsigned Stride, typename Mask>
inline void PatchWindows1252(const char *in, jchar *out, Mask table) {
    PatchWindows1252<Stride, char, jchar, Windows1252UnitOfTableByte>(in, out, table);
}

// A block that maps every unit, as a fast block that never refuses one.
template <typename In, typename Out, void (*Block)(const In *, Out *)>
MORVANT_VECTOR inline bool Always(const In *in, Out *out) {
    Block(in, out);
    return true;
}

// Every block of an input of at least Width units with Block, two a turn. On
// a Zen 5 processor a loop of one block a turn took 1.0-1.35x its best time
// by where in a 64-byte line it began, which every change of flags or code
// before it moves (the hardened build's branch targets did); two a turn
// stayed within 1.0-1.25x, and text with frequent unmappable units runs here.
template <std::size_t Width, typename In, typename Out, void (*Block)(const In *, Out *)>
MORVANT_VECTOR MORVANT_OUT_OF_LINE MORVANT_KERNEL void RestBlocks(const In *in, std::size_t n,
                                                                  Out *out) noexcept {
    const std::size_t last = n - Width;
    std::size_t i = 0;
    for (; i + Width < last; i += 2 * Width) {
        Block(in + i, out + i);
        Block(in + i + Width, out + i + Width);
    }
    if (i < last) Block(in + i, out + i);
    Block(in + last, out + last);
}

// How many units a rest loop maps from a block that its fast test refused
// before it tests again: the first time the refused block alone, then four
// times the span before, up to LongestMappedSpan, while the tests keep
// refusing. One unit out of range in a long text then costs one block mapped
// in full, not the whole rest of the text (4K UTF-16 units with one above
// U+00FF in the middle: 1,669 of the AVX2 kernel's 2,255 instructions went
// to the 2,048 units after it); text with frequent unmappable units pays a
// refused test and its mispredicted branches a few times per string (each
// about 3 ns in SSE2 on blocks that take 12 ns for 512 units: testing every
// block, or every 512 units, made such text 1.1-1.9x slower).
constexpr std::size_t LongestMappedSpan = 16384;
// Inputs of up to this many fast blocks are mapped whole.
constexpr std::size_t ShortRest = 8;

// The next span after a refused test.
constexpr std::size_t LongerSpan(std::size_t span) {
    return span < LongestMappedSpan / 4 ? 4 * span : LongestMappedSpan;
}

// The rest of an input of at least FastWidth units from a block that Fast
// refused: a span of units mapped by Map (a loop of blocks of Width units),
// then blocks of FastWidth with Fast while they map whole, and again; what is
// left after the last FastWidth-unit block that lies whole before the last
// FastWidth units is mapped too (a fast test of so few units, refused, costs
// more than it saves). Map is a function of its own, the loop that maps a
// whole input: written into this one, the same loop of the same blocks took
// 1.1-1.4x its time on text with frequent unmappable units (by where its
// instructions fell).
template <std::size_t Width, std::size_t FastWidth, typename In, typename Out, Loop<In, Out> Map,
          bool (*Fast)(const In *, Out *)>
MORVANT_VECTOR MORVANT_OUT_OF_LINE MORVANT_KERNEL void RestThenFast(const In *in, std::size_t n,
                                                                    Out *out) noexcept {
    if (n <= ShortRest * FastWidth) return Map(in, n, out);
    const std::size_t last = n - FastWidth;
    std::size_t i = 0;
    std::size_t span = FastWidth;
    for (;;) {
        std::size_t count = span < last - i ? span : last - i;
        if (count < Width) count = Width;
        Map(in + i, count, out + i);
        i += count;
        if (i >= last) break;
        if (!Fast(in + i, out + i)) {
            span = LongerSpan(span);
            continue;
        }
        span = FastWidth;
        for (i += FastWidth; i < last && Fast(in + i, out + i);) i += FastWidth;
        if (i >= last) break;
    }
    const std::size_t from = i < n - Width ? i : n - Width;
    Map(in + from, n - from, out + from);
}

// Fast blocks while they map; Rest from the first one that does not; Short
// below one block. The last block ends at the last unit; the loop does not
// carry its position past its end.
template <std::size_t Width, typename In, typename Out, bool (*Fast)(const In *, Out *),
          Loop<In, Out> Rest, Loop<In, Out> Short>
MORVANT_VECTOR MORVANT_REALIGN MORVANT_KERNEL void Blocks(const In *in, std::size_t n,
                                                          Out *out) noexcept {
    if (n < Width) return Short(in, n, out);
    const std::size_t last = n - Width;
    for (std::size_t i = 0; i < last; i += Width) {
        if (__builtin_expect(!Fast(in + i, out + i), 0)) return Rest(in + i, n - i, out + i);
    }
    if (!Fast(in + last, out + last)) Rest(in + last, Width, out + last);
}

}  // namespace morvant::jnu::blocks

#endif
#endif
