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

#include <link.h>

#include <cstdint>

#include "loader_files.h"

namespace morvant::platform {

constexpr int MaxProgramHeaders = 256;  // far beyond any real object

// The start of an object's file, read once for every question asked of it
// before and after it is loaded: its ELF header and its program headers.
struct ObjectHeaders {
    ElfW(Ehdr) header;
    ElfW(Phdr) programs[MaxProgramHeaders];
    int programCount = 0;
};

// Reads the headers of the object on fd (open for reading): one read of its
// first page, where linkers put the program headers, and a second only for
// headers beyond it. False when they cannot be read or are not an ELF
// object's of this process's class, byte order and machine.
bool ReadHeaders(int fd, ObjectHeaders *headers) noexcept;

// Loads a checked file found at path (whose folder is its $ORIGIN); the
// caller closes the file.
using LoadDependency = void (*)(const CheckedFile &file, const char *path, int depth);

// Reads the dynamic section of the object on fd (open for reading). For
// each needed library that the loader would find through a run path entry
// holding $ORIGIN, before any other folder, with origin the folder of the
// object, opens it there and hands it to load, with depth + 1. Anything else
// is left to the loader.
void LoadOriginDependencies(int fd, const ObjectHeaders &headers, const char *origin, int depth,
                            LoadDependency load) noexcept;

// An address range, relative to the object's load address until loaded.
struct AddressRange {
    std::uintptr_t start;
    std::uintptr_t size;
};

// The allocated, executable sections of the object on fd, in a new[] array
// (*ranges) that the caller deletes: their count, or -1 when the file has no
// section headers to tell (or they cannot be read).
int CodeSections(int fd, const ObjectHeaders &headers, AddressRange **ranges) noexcept;

// The executable segments of the object, loaded at loadAddress with its
// dynamic section at dynamic, in a new[] array (*ranges, null for none): their
// count, or -1 when the headers are not that object's (its dynamic section
// lies elsewhere) or the array cannot be made.
int ExecutableSegments(const ObjectHeaders &headers, std::uintptr_t loadAddress,
                       const void *dynamic, AddressRange **ranges) noexcept;

}  // namespace morvant::platform

#endif
