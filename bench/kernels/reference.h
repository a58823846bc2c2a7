// The kernels of reference.cpp.
#ifndef MORVANT_BENCH_REFERENCE_H
#define MORVANT_BENCH_REFERENCE_H

#include "char_maps_paths.h"

#if MORVANT_CHAR_MAPS_X86
namespace morvant::jnu::reference {

extern const CharMapPath Sse2CharMaps;
extern const CharMapPath Avx2CharMaps;

}  // namespace morvant::jnu::reference
#endif

#endif
