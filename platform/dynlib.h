// Dynamic library loading: the only part of libmorvant that talks to the
// operating system.
#ifndef MORVANT_PLATFORM_DYNLIB_H
#define MORVANT_PLATFORM_DYNLIB_H

namespace morvant::platform {

using ModuleHandle = void *;

// Loads the library at path (a NUL-terminated platform string); null when it
// cannot be loaded. On POSIX a path (a name with '/') must name a regular
// file, or a link to one: FIFOs, devices and directories are refused before
// the loader sees them. A module once loaded is never unloaded.
ModuleHandle LoadModule(const char *path) noexcept;

// The address of the exported symbol name in module, or null. Only the
// module's own object counts, as on Windows: a symbol that dlsym would find
// in one of its dependencies is not the module's.
void *FindSymbol(ModuleHandle module, const char *name) noexcept;

}  // namespace morvant::platform

#endif
