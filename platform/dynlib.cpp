#include "dynlib.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#endif

namespace morvant::platform {

#if defined(_WIN32)
// The handle is the HMODULE itself: GetProcAddress searches the module alone.
namespace {
HMODULE NativeHandle(ModuleHandle module) {
    return reinterpret_cast<HMODULE>(const_cast<Module *>(module));
}
}  // namespace
#else
// An address range of the object, one of its PT_LOAD segments in memory.
struct Segment {
    std::uintptr_t start;
    std::uintptr_t size;
};

// dlsym on a handle also searches the module's dependencies, which
// GetProcAddress does not: an answer counts only when it lies in one of the
// object's own segments. They are found once per module, so the check on each
// lookup is a few comparisons, where asking the loader whose address it is
// takes about a third of the lookup again.
struct Module {
    void *handle;  // dlopen's
    const Segment *segments;
    int segmentCount;
    const Module *next;  // the module loaded before it
};

namespace {

// Every module loaded so far, the last first. Never freed, like the modules.
std::atomic<const Module *> modules{nullptr};

// The loader opens and reads what it is given while it holds its own lock: a
// FIFO (or standard input as a pipe) would block it, and with it every thread
// that loads, looks up or starts a thread. A bare name is the loader's own
// search of the system's directories.
bool MayReachLoader(const char *path) {
    if (std::strchr(path, '/') == nullptr) return true;
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

struct SegmentSearch {
    const link_map *object;
    Segment *segments;
    int segmentCount;
};

// Collects the segments of the object whose link map is search->object.
// The load bias alone may be shared (a library linked at a fixed address has
// none, like the program); the dynamic section's address is the object's own.
int CollectSegments(dl_phdr_info *info, std::size_t, void *data) {
    auto *search = static_cast<SegmentSearch *>(data);
    const link_map *object = search->object;
    if (info->dlpi_addr != object->l_addr) return 0;
    bool same = false;
    int loads = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) ++loads;
        if (header.p_type == PT_DYNAMIC) {
            same = info->dlpi_addr + header.p_vaddr == reinterpret_cast<ElfW(Addr)>(object->l_ld);
        }
    }
    if (!same) return 0;
    search->segments = new (std::nothrow) Segment[loads];
    if (search->segments == nullptr) return 1;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        search->segments[search->segmentCount++] = {info->dlpi_addr + header.p_vaddr,
                                                    header.p_memsz};
    }
    return 1;
}

// A new record of the module handle, or null when it cannot be made.
Module *Describe(void *handle) {
    SegmentSearch search{nullptr, nullptr, 0};
    link_map *object = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &object) != 0 || object == nullptr) return nullptr;
    search.object = object;
    dl_iterate_phdr(CollectSegments, &search);
    if (search.segmentCount == 0) {
        delete[] search.segments;
        return nullptr;
    }
    auto *module = new (std::nothrow) Module{handle, search.segments, search.segmentCount, nullptr};
    if (module == nullptr) delete[] search.segments;
    return module;
}

const Module *Find(const Module *from, void *handle) {
    for (; from != nullptr; from = from->next) {
        if (from->handle == handle) return from;
    }
    return nullptr;
}

// The record of handle: the one made at its first load, or a new one.
ModuleHandle Recorded(void *handle) {
    Module *fresh = nullptr;
    const Module *head = modules.load(std::memory_order_acquire);
    for (;;) {
        if (const Module *known = Find(head, handle)) {
            if (fresh != nullptr) delete[] fresh->segments;
            delete fresh;
            return known;
        }
        if (fresh == nullptr && (fresh = Describe(handle)) == nullptr) return nullptr;
        fresh->next = head;
        // Release: a thread that reaches the record through the list, or
        // through a handle published after this, sees it whole.
        if (modules.compare_exchange_weak(head, fresh, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            return fresh;
        }
    }
}

bool Holds(const Module &module, const void *address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (int i = 0; i < module.segmentCount; ++i) {
        if (at - module.segments[i].start < module.segments[i].size) return true;
    }
    return false;
}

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
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? Recorded(handle) : nullptr;
#endif
}

void *FindSymbol(ModuleHandle module, const char *name) noexcept {
    if (module == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(NativeHandle(module), name));
#else
    void *symbol = dlsym(module->handle, name);
    return symbol != nullptr && Holds(*module, symbol) ? symbol : nullptr;
#endif
}

}  // namespace morvant::platform
