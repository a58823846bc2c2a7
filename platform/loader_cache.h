// The loader's cache of libraries (/etc/ld.so.cache, which ldconfig writes):
// where it would look a bare name up after its search folders.
#ifndef MORVANT_PLATFORM_LOADER_CACHE_H
#define MORVANT_PLATFORM_LOADER_CACHE_H

#include "loader_files.h"

namespace morvant::platform {

constexpr int CachedPathCount = 4;

// The paths that the cache gives for name, in its order, at most
// CachedPathCount; entries for a processor's optional capabilities are left
// out. 0 when there is no cache or it does not hold name.
int CachedPaths(const char *name, char (&paths)[CachedPathCount][PathRoom]) noexcept;

}  // namespace morvant::platform

#endif
