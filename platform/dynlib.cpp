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
#include <memory>
#include <mutex>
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
};

namespace {

// The records, found by their file (device and inode) and by dlopen's handle
// in tables of atomic slots: a lookup costs a probe or two however many
// objects the process holds (a walk of a list of 1,400 took 5 us, one
// dependent load a record). A slot once filled never changes, and neither
// tables nor records are ever freed: a reader may hold any of them. A table
// three quarters full gets a successor twice its size, put in front of it;
// lookups probe each table of the chain, newest first (a dozen tables cover
// millions of records). Records are added under a lock, after a load, which
// the loader serialises anyway; lookups take none. A third chain keeps, by
// the hash of a path, the record last loaded by that path: a hint, which the
// file's identity confirms.
struct Slot {
    // Plain: written before module's release store, read only after module
    // is seen (a 64-bit atomic needs libatomic on 32-bit ARM and MIPS).
    std::uint64_t key;
    std::atomic<const Module *> module;
};

struct Table {
    std::size_t capacity;  // a power of two
    std::size_t used;      // written under the lock only
    const Table *older;
    Slot *slots;
};

constexpr std::size_t FirstCapacity = 256;

std::uint64_t FileKey(dev_t device, ino_t inode) {
    return static_cast<std::uint64_t>(inode) * 0x9E3779B97F4A7C15u ^
           static_cast<std::uint64_t>(device) * 0xC2B2AE3D27D4EB4Fu;
}
std::uint64_t HandleKey(const void *handle) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)) *
           0x9E3779B97F4A7C15u;
}
// Eight bytes a step: a byte a step took 60 ns for a path of 70 bytes.
std::uint64_t PathKey(const char *path) {
    const std::size_t length = std::strlen(path);
    std::uint64_t hash = length * 0x9E3779B97F4A7C15u;
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ word) * 0xC2B2AE3D27D4EB4Fu;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, path + at, 8);
        mix(word);
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, path + at, length - at);
    mix(rest);
    return hash;
}

std::atomic<const Table *> byFile{nullptr};
std::atomic<const Table *> byHandle{nullptr};
std::atomic<const Table *> byPath{nullptr};
std::mutex recording;  // held while a record is added

std::size_t Home(std::uint64_t key, std::size_t capacity) {
    return static_cast<std::size_t>(key >> 32 ^ key) & (capacity - 1);
}

// The newest record in chain whose key is key and that matches.
template <typename Match>
const Module *Lookup(const std::atomic<const Table *> &chain, std::uint64_t key, Match matches) {
    for (const Table *table = chain.load(std::memory_order_acquire); table != nullptr;
         table = table->older) {
        const std::size_t mask = table->capacity - 1;
        for (std::size_t i = Home(key, table->capacity);; i = (i + 1) & mask) {
            const Module *module = table->slots[i].module.load(std::memory_order_acquire);
            if (module == nullptr) break;
            if (table->slots[i].key == key && matches(*module)) return module;
        }
    }
    return nullptr;
}

const Module *ByFile(dev_t device, ino_t inode) {
    return Lookup(byFile, FileKey(device, inode),
                  [&](const Module &m) { return m.device == device && m.inode == inode; });
}
const Module *ByHandle(const void *handle) {
    return Lookup(byHandle, HandleKey(handle), [&](const Module &m) { return m.handle == handle; });
}
// A record loaded by a path of the same hash: only a hint.
const Module *ByPath(std::uint64_t key) {
    return Lookup(byPath, key, [](const Module &) { return true; });
}

// Adds module to chain under key; under the lock. False when no room can be
// made.
bool Insert(std::atomic<const Table *> &chain, std::uint64_t key, const Module *module) {
    const Table *newest = chain.load(std::memory_order_relaxed);
    if (newest == nullptr || 4 * (newest->used + 1) > 3 * newest->capacity) {
        const std::size_t capacity = newest == nullptr ? FirstCapacity : 2 * newest->capacity;
        auto *slots = new (std::nothrow) Slot[capacity]();
        auto *grown =
            slots != nullptr ? new (std::nothrow) Table{capacity, 0, newest, slots} : nullptr;
        if (grown == nullptr) {
            delete[] slots;
            return false;
        }
        // Release: a reader that finds the table sees its slots empty.
        chain.store(grown, std::memory_order_release);
        newest = grown;
    }
    auto *table = const_cast<Table *>(newest);
    const std::size_t mask = table->capacity - 1;
    std::size_t i = Home(key, table->capacity);
    while (table->slots[i].module.load(std::memory_order_relaxed) != nullptr) i = (i + 1) & mask;
    ++table->used;
    table->slots[i].key = key;
    // Release: a reader that finds the record sees it, and its key, whole.
    table->slots[i].module.store(module, std::memory_order_release);
    return true;
}

bool Holds(const Segment *ranges, int count, std::uintptr_t at, std::uintptr_t size) {
    for (int i = 0; i < count; ++i) {
        if (at - ranges[i].start < ranges[i].size &&
            size <= ranges[i].size - (at - ranges[i].start))
            return true;
    }
    return false;
}

// The executable segments narrowed to the file's code sections, those of
// them that lie in the segments; the segments when the file has no section
// headers. *ranges is replaced.
int NarrowToSections(int readable, const ObjectHeaders &headers, std::uintptr_t loadAddress,
                     Segment **ranges, int count) {
    AddressRange *sections = nullptr;
    const int sectionCount = CodeSections(readable, headers, &sections);
    if (sectionCount < 0) return count;
    int kept = 0;
    for (int i = 0; i < sectionCount; ++i) {
        const Segment section{loadAddress + sections[i].start, sections[i].size};
        if (Holds(*ranges, count, section.start, section.size)) sections[kept++] = section;
    }
    delete[] * ranges;
    *ranges = sections;
    return kept;
}

// A new record of the module handle, loaded from file (open for reading on
// readable, with its headers read), or null when it cannot be made. The code
// is found from the file's program headers and the load address that dlinfo
// gives, which hold only when the object's dynamic section lies where the
// headers say. An object without code loads, and answers no entry point.
Module *Describe(void *handle, const CheckedFile &file, int readable, const ObjectHeaders &headers,
                 const char *loaderName) {
    link_map *object = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &object) != 0 || object == nullptr) return nullptr;
    Segment *segments = nullptr;
    int count = ExecutableSegments(headers, object->l_addr, object->l_ld, &segments);
    if (count < 0) return nullptr;
    count = NarrowToSections(readable, headers, object->l_addr, &segments, count);
    auto *module =
        new (std::nothrow) Module{handle, file.device, file.inode, segments, count, loaderName};
    if (module == nullptr) delete[] segments;
    return module;
}

// The record of the module loaded from file, or of handle; null for neither.
const Module *Find(void *handle, const CheckedFile &file) {
    if (handle != nullptr) {
        if (const Module *known = ByHandle(handle)) return known;
    }
    return ByFile(file.device, file.inode);
}

// The record of handle: the one made at its first load, or a new one.
ModuleHandle Recorded(void *handle, const CheckedFile &file, int readable,
                      const ObjectHeaders &headers, const char *loaderName) {
    if (const Module *known = Find(handle, file)) return known;
    Module *fresh = Describe(handle, file, readable, headers, loaderName);
    if (fresh == nullptr) return nullptr;
    const std::lock_guard<std::mutex> lock(recording);
    if (const Module *known = Find(handle, file)) {
        delete[] fresh->segments;
        delete fresh;
        return known;
    }
    // Inserted by handle last: a record found by its handle is found by its
    // file too. Without room in both it is kept (a table may hold it
    // already), but no load answers with it.
    if (!Insert(byFile, FileKey(fresh->device, fresh->inode), fresh) ||
        !Insert(byHandle, HandleKey(fresh->handle), fresh)) {
        return nullptr;
    }
    return fresh;
}

// Loads a checked file, first the dependencies that its run path finds
// through $ORIGIN (which the loader would look for in /proc/self/fd).
constexpr int MaxDependencyDepth = 8;

ModuleHandle LoadChecked(const CheckedFile &file, const char *path, int depth) {
    if (const Module *known = ByFile(file.device, file.inode)) return known;
    const int readable = ReopenForReading(file);
    if (readable < 0) return nullptr;
    // On the heap: the dependencies' loads nest, each with its headers.
    const std::unique_ptr<ObjectHeaders> headers(new (std::nothrow) ObjectHeaders);
    // Headers that cannot be read (no memory, a table beyond what is read) leave
    // the file unloaded: its constructors would run for a load answered as failed.
    if (headers == nullptr || !ReadHeaders(readable, headers.get())) {
        close(readable);
        return nullptr;
    }
    if (depth < MaxDependencyDepth) {
        char origin[PathRoom];
        const char *slash = std::strrchr(path, '/');
        const int length = slash == nullptr ? 1
                           : slash == path  ? 1
                                            : static_cast<int>(slash - path);
        std::snprintf(origin, sizeof origin, "%.*s", length, slash == nullptr ? "." : path);
        LoadOriginDependencies(readable, *headers, origin, depth,
                               [](const CheckedFile &dependency, const char *at, int level) {
                                   LoadChecked(dependency, at, level);
                               });
    }
    char name[PathRoom];
    DescriptorName(readable, name);
    // RTLD_NOW: a library with unresolved dependencies fails here, as it
    // does on Windows, rather than at the first call into it.
    void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    const char *loaderName =
        handle != nullptr ? NameAfterItsFile(handle, name, file, path, readable) : nullptr;
    ModuleHandle module =
        handle != nullptr ? Recorded(handle, file, readable, *headers, loaderName) : nullptr;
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
    const std::unique_ptr<ObjectHeaders> headers(new (std::nothrow) ObjectHeaders);
    if (readable >= 0 && headers != nullptr && ReadHeaders(readable, headers.get())) {
        char name[PathRoom];
        DescriptorName(readable, name);
        if (dlopen(name, RTLD_LAZY | RTLD_NOLOAD) == handle) {
            module = Recorded(handle, file, readable, *headers, nullptr);
        }
    }
    if (readable >= 0) close(readable);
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
    if (const Module *known = ByHandle(handle)) return known;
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
    // opened, nothing reaches the loader. Where path loaded a library before,
    // one stat finds it; any other path is opened at once (its descriptor
    // tells whether its file is loaded), and a first load walks it once less.
    const std::uint64_t pathKey = bare ? 0 : PathKey(path);
    if (const Module *hinted = bare ? nullptr : ByPath(pathKey)) {
        struct stat status;
        if (stat(path, &status) == 0 && S_ISREG(status.st_mode)) {
            if (status.st_dev == hinted->device && status.st_ino == hinted->inode) return hinted;
            if (const Module *known = ByFile(status.st_dev, status.st_ino)) return known;
        }
    }
    CheckedFile file;
    char found[PathRoom];
    const bool opened = bare ? SearchLibrary(path, &file, found) : OpenRegular(path, &file);
    if (!opened) return nullptr;
    ModuleHandle module = LoadChecked(file, bare ? found : path, 0);
    Close(&file);
    if (module != nullptr && !bare) {
        const std::lock_guard<std::mutex> lock(recording);
        if (ByPath(pathKey) != module) Insert(byPath, pathKey, module);
    }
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
