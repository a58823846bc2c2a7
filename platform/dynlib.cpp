#include "dynlib.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "loader_files.h"
#include "loader_object.h"
#endif

namespace morvant::platform {

#if defined(_WIN32)
// The handle is the HMODULE itself: GetProcAddress searches the module alone.
namespace {
HMODULE NativeHandle(ModuleHandle module) {
    return reinterpret_cast<HMODULE>(const_cast<Module *>(module));
}

constexpr DWORD ExecutablePages =
    PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// GetProcAddress answers data exports too: only code may be called.
bool IsCode(FARPROC address) {
    MEMORY_BASIC_INFORMATION page;
    if (VirtualQuery(reinterpret_cast<const void *>(address), &page, sizeof page) == 0)
        return false;
    return page.State == MEM_COMMIT && (page.Protect & ExecutablePages) != 0;
}
}  // namespace
#else
// An address range of the object in memory that holds code: one of its code
// sections or, where the file has no section headers, executable segments.
using Segment = AddressRange;

// dlsym on a handle also searches the module's dependencies, which
// GetProcAddress does not, and answers data symbols as well as code: an
// answer counts only when it lies in the object's own code. Its ranges are
// found once per module, so the check on each lookup is a few comparisons,
// where asking the loader whose address it is takes about a third of the
// lookup again.
struct Module {
    void *handle;  // dlopen's
    dev_t device;  // the file it was loaded from
    ino_t inode;
    const Segment *segments;
    int segmentCount;
    const char *loaderName;  // the name it was loaded under, replaced but kept
    const Module *next;      // the module loaded before it
};

namespace {

// Every module loaded so far, the last first. Never freed, like the modules.
std::atomic<const Module *> modules{nullptr};

struct SegmentSearch {
    const link_map *object;
    Segment *segments;
    int segmentCount;
    bool found;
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
        if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0) ++loads;
        if (header.p_type == PT_DYNAMIC) {
            same = info->dlpi_addr + header.p_vaddr == reinterpret_cast<ElfW(Addr)>(object->l_ld);
        }
    }
    if (!same) return 0;
    search->found = true;
    if (loads == 0) return 1;
    search->segments = new (std::nothrow) Segment[loads];
    if (search->segments == nullptr) return 1;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
        search->segments[search->segmentCount++] = {info->dlpi_addr + header.p_vaddr,
                                                    header.p_memsz};
    }
    return 1;
}

bool Holds(const Segment *ranges, int count, std::uintptr_t at, std::uintptr_t size) {
    for (int i = 0; i < count; ++i) {
        if (at - ranges[i].start < ranges[i].size &&
            size <= ranges[i].size - (at - ranges[i].start))
            return true;
    }
    return false;
}

// Narrows the executable segments of search to the code sections of the
// file on readable, those of them that lie in the segments.
void NarrowToSections(SegmentSearch *search, int readable) {
    AddressRange *sections = nullptr;
    const int count = CodeSections(readable, &sections);
    if (count < 0) return;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const Segment section{search->object->l_addr + sections[i].start, sections[i].size};
        if (Holds(search->segments, search->segmentCount, section.start, section.size)) {
            sections[kept++] = section;
        }
    }
    delete[] search->segments;
    search->segments = sections;
    search->segmentCount = kept;
}

// A new record of the module handle, loaded from file (open for reading on
// readable), or null when it cannot be made. An object without code loads,
// and answers no entry point.
Module *Describe(void *handle, const CheckedFile &file, int readable, const char *loaderName) {
    SegmentSearch search{nullptr, nullptr, 0, false};
    link_map *object = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &object) != 0 || object == nullptr) return nullptr;
    search.object = object;
    dl_iterate_phdr(CollectSegments, &search);
    if (!search.found || (search.segments == nullptr && search.segmentCount != 0)) return nullptr;
    NarrowToSections(&search, readable);
    auto *module = new (std::nothrow) Module{
        handle, file.device, file.inode, search.segments, search.segmentCount, loaderName, nullptr};
    if (module == nullptr) delete[] search.segments;
    return module;
}

// The record of the module loaded from file, or of handle; null for neither.
const Module *Find(const Module *from, void *handle, const CheckedFile &file) {
    for (; from != nullptr; from = from->next) {
        if (from->handle == handle) return from;
        if (from->device == file.device && from->inode == file.inode) return from;
    }
    return nullptr;
}

// The record of handle: the one made at its first load, or a new one.
ModuleHandle Recorded(void *handle, const CheckedFile &file, int readable, const char *loaderName) {
    Module *fresh = nullptr;
    const Module *head = modules.load(std::memory_order_acquire);
    for (;;) {
        if (const Module *known = Find(head, handle, file)) {
            if (fresh != nullptr) delete[] fresh->segments;
            delete fresh;
            return known;
        }
        if (fresh == nullptr && (fresh = Describe(handle, file, readable, loaderName)) == nullptr)
            return nullptr;
        fresh->next = head;
        // Release: a thread that reaches the record through the list, or
        // through a handle published after this, sees it whole.
        if (modules.compare_exchange_weak(head, fresh, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            return fresh;
        }
    }
}

// Loads a checked file, first the dependencies that its run path finds
// through $ORIGIN (which the loader would look for in /proc/self/fd).
constexpr int MaxDependencyDepth = 8;

ModuleHandle LoadChecked(const CheckedFile &file, const char *path, int depth) {
    if (const Module *known = Find(modules.load(std::memory_order_acquire), nullptr, file)) {
        return known;
    }
    const int readable = ReopenForReading(file);
    if (readable < 0) return nullptr;
    if (depth < MaxDependencyDepth) {
        char origin[PathRoom];
        const char *slash = std::strrchr(path, '/');
        const int length = slash == nullptr ? 1
                           : slash == path  ? 1
                                            : static_cast<int>(slash - path);
        std::snprintf(origin, sizeof origin, "%.*s", length, slash == nullptr ? "." : path);
        LoadOriginDependencies(readable, origin, depth,
                               [](const CheckedFile &dependency, const char *at, int level) {
                                   LoadChecked(dependency, at, level);
                               });
    }
    char name[PathRoom];
    DescriptorName(readable, name);
    // RTLD_NOW: a library with unresolved dependencies fails here, as it
    // does on Windows, rather than at the first call into it.
    void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    const char *loaderName = handle != nullptr ? NameAfterItsFile(handle, readable) : nullptr;
    ModuleHandle module =
        handle != nullptr ? Recorded(handle, file, readable, loaderName) : nullptr;
    close(readable);
    return module;
}

// The first object of the process's main namespace (the program's); the
// loader's list of objects goes on from it.
const link_map *MainNamespace() {
    static const link_map *const first = [] {
        link_map *object = nullptr;
        void *program = dlopen(nullptr, RTLD_LAZY);
        return program != nullptr && dlinfo(program, RTLD_DI_LINKMAP, &object) == 0 ? object
                                                                                    : nullptr;
    }();
    return first;
}

// The SONAME of a loaded object, read from its dynamic section in memory;
// null when it has none.
const char *Soname(const link_map *object) {
    if (object->l_ld == nullptr) return nullptr;
    ElfW(Addr) strings = 0;
    const ElfW(Dyn) *soname = nullptr;
    for (const ElfW(Dyn) *entry = object->l_ld; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_STRTAB) strings = entry->d_un.d_ptr;
        if (entry->d_tag == DT_SONAME) soname = entry;
    }
    if (soname == nullptr || strings == 0) return nullptr;
    // The loader relocates the address in place, except in a read-only
    // dynamic section (the vDSO's, some processors' objects').
    if (strings < object->l_addr) strings += object->l_addr;
    return reinterpret_cast<const char *>(strings + soname->d_un.d_val);
}

struct NameSearch {
    const link_map *first;  // found before the list is locked: dlopen takes the lock
    const char *name;
    bool found;
};

// Called once, with the loader's list of objects locked: walking it is safe.
int FindSoname(dl_phdr_info *, std::size_t, void *data) {
    auto *search = static_cast<NameSearch *>(data);
    for (const link_map *object = search->first; object != nullptr; object = object->l_next) {
        const char *soname = Soname(object);
        if (soname != nullptr && std::strcmp(soname, search->name) == 0) {
            search->found = true;
            break;
        }
    }
    return 1;
}

// A record of an object that the process loaded otherwise (the JVM, as a
// dependency), made from the file at its name once the loader tells that
// file is the object's: it answers that file's descriptor with the same
// object, loading nothing (RTLD_NOLOAD).
ModuleHandle Adopted(void *handle) {
    link_map *object = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &object) != 0 || object == nullptr ||
        object->l_name == nullptr || object->l_name[0] != '/') {
        return nullptr;
    }
    CheckedFile file;
    if (!OpenRegular(object->l_name, &file)) return nullptr;
    ModuleHandle module = nullptr;
    const int readable = ReopenForReading(file);
    if (readable >= 0) {
        char name[PathRoom];
        DescriptorName(readable, name);
        if (dlopen(name, RTLD_LAZY | RTLD_NOLOAD) == handle) {
            module = Recorded(handle, file, readable, nullptr);
        }
        close(readable);
    }
    Close(&file);
    return module;
}

// The object already loaded that dlopen answers a bare name with: one whose
// SONAME it is, as dlopen(name, RTLD_NOLOAD) finds it. That is asked only once
// the list shows one: for a name that no object carries, dlopen would search
// its folders and open what it finds there, a FIFO too. *carried tells
// whether an object carries the name.
ModuleHandle LoadedUnder(const char *name, bool *carried) {
    NameSearch search{MainNamespace(), name, false};
    dl_iterate_phdr(FindSoname, &search);
    *carried = search.found;
    if (!search.found) return nullptr;
    void *handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    for (const Module *known = modules.load(std::memory_order_acquire); known != nullptr;
         known = known->next) {
        if (known->handle == handle) return known;
    }
    return Adopted(handle);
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
    // The loader would replace a token with a folder of its own choosing:
    // the file checked would not be the file loaded.
    if (HoldsDynamicToken(path)) return nullptr;
    const bool bare = std::strchr(path, '/') == nullptr;
    // A bare name that a loaded object carries: that object, as dlopen
    // answers, not a second copy from the search.
    if (bare) {
        bool carried = false;
        ModuleHandle loaded = LoadedUnder(path, &carried);
        if (carried) return loaded;
    }
    // A library already loaded from the file that path names: nothing is
    // opened, nothing reaches the loader.
    struct stat status;
    if (!bare && stat(path, &status) == 0 && S_ISREG(status.st_mode)) {
        const CheckedFile named{-1, status.st_dev, status.st_ino};
        if (const Module *known = Find(modules.load(std::memory_order_acquire), nullptr, named)) {
            return known;
        }
    }
    CheckedFile file;
    char found[PathRoom];
    const bool opened = bare ? SearchLibrary(path, &file, found) : OpenRegular(path, &file);
    if (!opened) return nullptr;
    ModuleHandle module = LoadChecked(file, bare ? found : path, 0);
    Close(&file);
    return module;
#endif
}

void *FindSymbol(ModuleHandle module, const char *name) noexcept {
    if (module == nullptr) return nullptr;
#if defined(_WIN32)
    FARPROC symbol = GetProcAddress(NativeHandle(module), name);
    return symbol != nullptr && IsCode(symbol) ? reinterpret_cast<void *>(symbol) : nullptr;
#else
    void *symbol = dlsym(module->handle, name);
    return symbol != nullptr && Holds(*module, symbol) ? symbol : nullptr;
#endif
}

}  // namespace morvant::platform
