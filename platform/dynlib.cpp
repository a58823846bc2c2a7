#include "dynlib.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#endif

namespace morvant::platform {

#if !defined(_WIN32)
namespace {

// The loader opens and reads what it is given while it holds its own lock: a
// FIFO (or standard input as a pipe) would block it, and with it every thread
// that loads, looks up or starts a thread. A bare name is the loader's own
// search of the system's directories.
bool MayReachLoader(const char *path) {
    if (std::strchr(path, '/') == nullptr) return true;
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

#if defined(__GLIBC__)
// Whether address lies in module's own object. dlsym on a handle also
// searches the module's dependencies, which GetProcAddress does not.
bool DefinedBy(ModuleHandle module, void *address) {
    struct link_map *owner = nullptr;
#if __GLIBC_PREREQ(2, 35)
    dl_find_object found;
    if (_dl_find_object(address, &found) != 0) return false;
    owner = found.dlfo_link_map;
    // glibc's handle is the module's link map: the common answer needs no
    // further call.
    if (static_cast<void *>(owner) == module) return true;
#else
    Dl_info info;
    if (dladdr1(address, &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) == 0) {
        return false;
    }
#endif
    struct link_map *own = nullptr;
    return dlinfo(module, RTLD_DI_LINKMAP, &own) == 0 && own == owner;
}
#endif

}  // namespace
#endif

ModuleHandle LoadModule(const char *path) noexcept {
    // An empty name would give the host program itself on POSIX, which is
    // not an engine library; Windows refuses it too.
    if (path == nullptr || path[0] == '\0') return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<ModuleHandle>(LoadLibraryA(path));
#else
    if (!MayReachLoader(path)) return nullptr;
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
    void *symbol = dlsym(module, name);
#if defined(__GLIBC__)
    if (symbol != nullptr && !DefinedBy(module, symbol)) return nullptr;
#endif
    return symbol;
#endif
}

}  // namespace morvant::platform
