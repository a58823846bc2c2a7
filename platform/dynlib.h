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
// cannot be loaded. A module once loaded is never unloaded; loading the same
// file again gives the same handle, without the loader. On POSIX the loader
// is handed only a regular file that was checked, through its descriptor
// (/proc/self/fd), so that what is checked is what is loaded:
// - a path (a name with '/') must name a regular file, or a link to one:
//   FIFOs, devices and folders are refused without being opened for reading;
// - a path holding $ORIGIN, $LIB or $PLATFORM (or ${...}) is refused: the
//   loader would replace the token with a folder of its own;
// - a bare name that an object already loaded carries as its SONAME gives
//   that object, as dlopen answers it; any other bare name is looked for as
//   the loader would (its search folders, then its cache), and a FIFO or
//   device found first is refused;
// - the dependencies that the library's run path finds through $ORIGIN are
//   looked for in its own folder and loaded first (the loader would look in
//   /proc/self/fd).
ModuleHandle LoadModule(const char *path) noexcept;

// The address of the exported function name in module, or null. Looked up by
// name on every call. Only the module's own code counts: a data symbol is no
// function (on POSIX: outside the object's
// code sections, or executable segments where the file has no section
// headers; on Windows: a page without execute access), and neither is a
// symbol that dlsym would find in one of the module's dependencies or whose
// address lies outside the module (an indirect function resolved to another
// library's code, a thread-local variable).
void *FindSymbol(ModuleHandle module, const char *name) noexcept;

}  // namespace morvant::platform

#endif
