// Dynamic library loading: the only part of libmorvant that talks to the
// operating system.
#ifndef MORVANT_PLATFORM_DYNLIB_H
#define MORVANT_PLATFORM_DYNLIB_H

namespace morvant::platform {

using ModuleHandle = void *;

// Loads the library at path (a NUL-terminated platform string); null when it
// cannot be loaded. A module once loaded is never unloaded.
ModuleHandle LoadModule(const char *path) noexcept;

// The address of the exported symbol name in module, or null.
void *FindSymbol(ModuleHandle module, const char *name) noexcept;

}  // namespace morvant::platform

#endif
