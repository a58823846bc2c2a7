#include "dynlib.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace morvant::platform {

ModuleHandle LoadModule(const char *path) noexcept {
    // An empty name would give the host program itself on POSIX, which is
    // not an engine library; Windows refuses it too.
    if (path == nullptr || path[0] == '\0') return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<ModuleHandle>(LoadLibraryA(path));
#else
    // RTLD_NOW: a library with unresolved dependencies fails here, as it
    // does on Windows, rather than at the first call into it.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

void *FindSymbol(ModuleHandle module, const char *name) noexcept {
    if (module == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

}  // namespace morvant::platform
