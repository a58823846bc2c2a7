// What is read of an object's file before the loader maps it.
//
// An object loaded from a descriptor has the descriptor's folder as its
// $ORIGIN in the loader's eyes. The dependencies that its run path finds
// through $ORIGIN are found here instead, in its real folder, and loaded
// first: the loader then takes them by their names.
//
// Its code sections bound its entry points more closely than its executable
// segments: some linkers (64-bit ARM's) put read-only data in the segment of
// the code.
#ifndef MORVANT_PLATFORM_LOADER_OBJECT_H
#define MORVANT_PLATFORM_LOADER_OBJECT_H

#include <cstdint>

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

// An address range, relative to the object's load address until loaded.
struct AddressRange {
    std::uintptr_t start;
    std::uintptr_t size;
};

// The allocated, executable sections of the object on fd, in a new[] array
// (*ranges) that the caller deletes: their count, or -1 when the file has no
// section headers to tell (or they cannot be read).
int CodeSections(int fd, AddressRange **ranges) noexcept;

}  // namespace morvant::platform

#endif
