// An object loaded from a descriptor has the descriptor's folder as its
// $ORIGIN in the loader's eyes. The dependencies that its run path finds
// through $ORIGIN are found here instead, in its real folder, and loaded
// first: the loader then takes them by their names.
#ifndef MORVANT_PLATFORM_LOADER_ORIGIN_H
#define MORVANT_PLATFORM_LOADER_ORIGIN_H

#include "loader_files.h"

namespace morvant::platform {

// Loads a checked file found at path (whose folder is its $ORIGIN); the
// caller closes the file.
using LoadDependency = void (*)(const CheckedFile &file, const char *path, int depth);

// Reads the dynamic section of the object on fd (open for reading). For
// each needed library that the loader would find through a run path entry
// holding $ORIGIN, before any other folder, with origin the folder of the
// object, opens it there and hands it to load, with depth + 1. Anything else
// is left to the loader.
void LoadOriginDependencies(int fd, const char *origin, int depth, LoadDependency load) noexcept;

}  // namespace morvant::platform

#endif
