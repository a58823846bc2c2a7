// The kernels of reference.cpp, and the same built a second time.
#ifndef MORVANT_BENCH_REFERENCE_H
#define MORVANT_BENCH_REFERENCE_H

#include "char_maps_paths.h"

#if MORVANT_CHAR_MAPS_X86
namespace morvant::jnu::reference {

extern const CharMapPath Sse2CharMaps;
extern const CharMapPath Avx2CharMaps;

}  // namespace morvant::jnu::reference
namespace morvant::jnu::reference_copy {

extern const CharMapPath Sse2CharMaps;
extern const CharMapPath Avx2CharMaps;

}  // namespace morvant::jnu::reference_copy
#endif

#endif
