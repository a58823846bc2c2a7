// Dynamic library loading: the only part of libmorvant that talks to the
// operating system.
#ifndef MORVANT_PLATFORM_DYNLIB_H
#define MORVANT_PLATFORM_DYNLIB_H

namespace morvant::platform {

// A loaded library as this layer knows it. What it holds is fixed before
// LoadModule returns it and never changes or goes away, so one thread may
// publish a handle that others read.
struct Module;
using ModuleHandle = const Module *;

// Loads the library at path (a NUL-terminated platform string); null when it
// cannot be loaded. On POSIX a path (a name with '/') must name a regular
// file, or a link to one: FIFOs, devices and directories are refused before
// the loader sees them. A module once loaded is never unloaded; loading the
// same library again gives the same handle.
ModuleHandle LoadModule(const char *path) noexcept;

// The address of the exported symbol name in module, or null. Looked up by
// name on every call. Only the module's own object counts, as on Windows: a
// symbol that dlsym would find in one of its dependencies is not the
// module's, and neither is one whose address lies outside the module's
// segments (an indirect function resolved to another library's code, a
// thread-local variable).
void *FindSymbol(ModuleHandle module, const char *name) noexcept;

}  // namespace morvant::platform

#endif
