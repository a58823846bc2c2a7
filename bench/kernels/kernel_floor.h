// What a kernel is measured against: floor loops that read and write the
// bytes of a conversion and map nothing, and the machine it runs on.
#ifndef MORVANT_BENCH_KERNEL_FLOOR_H
#define MORVANT_BENCH_KERNEL_FLOOR_H

#include <jni.h>

#include <cstddef>
#include <string>

#include "char_maps_paths.h"

namespace morvant::bench {

#if MORVANT_CHAR_MAPS_X86
// Narrowing floor: reads 2n bytes and writes n, each pair of vectors packed
// into one (exact for units up to U+00FF). Widening floor: reads n, writes 2n,
// each byte zero-extended.
void NarrowFloorSse2(const jchar *in, std::size_t n, char *out) noexcept;
void WidenFloorSse2(const char *in, std::size_t n, jchar *out) noexcept;
void NarrowFloorAvx2(const jchar *in, std::size_t n, char *out) noexcept;
void WidenFloorAvx2(const char *in, std::size_t n, jchar *out) noexcept;
#endif

void FlushLine(const void *p);  // out of every cache level
void FlushFence();              // after the flushes, before timing

std::string CpuModel();

}  // namespace morvant::bench

#endif
