/*
 * Reads what is needed from an ELF object's file through an open descriptor. ReadHeaders comes
 * first: the ObjectHeaders it fills are the input of the other three functions. ExecutableSegments
 * works on them alone and compares them with the object already loaded, while CodeSections and
 * LoadOriginDependencies read further parts of the file. Reads go by pread at explicit offsets, so
 * the descriptor's position is neither used nor moved, and sizes taken from the file are bounded
 * before memory is allocated for them.
 */
#include "loader_object.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace morvant::platform {
namespace {

// Bounds on what is read of an object: far beyond any real one.
constexpr std::size_t MaxDynamicBytes = 1 << 16;
constexpr std::size_t MaxStringBytes = 1 << 20;
constexpr int MaxSections = 1 << 12;

// A short read counts as a failure, so a table cut off by the end of the file is refused instead
// of being used half filled.
bool ReadAt(int fd, void *to, std::size_t size, ElfW(Off) offset) {
    return pread(fd, to, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The file offset of the address vaddr, through the object's loaded segments.
bool FileOffset(const ElfW(Phdr) * headers, int count, ElfW(Addr) vaddr, ElfW(Off) * offset) {
    for (int i = 0; i < count; ++i) {
        const ElfW(Phdr) &h = headers[i];
        // The subtraction is unsigned: an address below the segment wraps to a huge value and
        // fails the same comparison. With p_vaddr 0x1000, p_offset 0x800 and p_filesz 0x500,
        // address 0x1200 gives offset 0xA00, while 0x1500 has no byte in the file and is passed
        // over.
        if (h.p_type == PT_LOAD && vaddr - h.p_vaddr < h.p_filesz) {
            *offset = h.p_offset + (vaddr - h.p_vaddr);
            return true;
        }
    }
    return false;
}

// What the loader reads of an object to find its dependencies.
struct Dynamic {
    char *strings = nullptr;  // the string table, NUL-terminated, owned
    std::size_t stringsSize = 0;
    ElfW(Dyn) *entries = nullptr;  // owned
    std::size_t entryCount = 0;

    ~Dynamic() {
        std::free(strings);
        std::free(entries);
    }
    // Offsets come from the file, so one outside the table gives null. Until the table is read,
    // stringsSize is 0 and every offset does.
    const char *String(ElfW(Xword) offset) const {
        return offset < stringsSize ? strings + offset : nullptr;
    }
    const char *Find(ElfW(Sxword) tag) const {
        for (std::size_t i = 0; i < entryCount; ++i) {
            if (entries[i].d_tag == tag) return String(entries[i].d_un.d_val);
        }
        return nullptr;
    }
};

// Reads the dynamic section and its strings; false when they cannot be read,
// or when it has no run path (nothing then to look for).
bool ReadDynamic(int fd, const ObjectHeaders &object, Dynamic *dynamic) {
    const ElfW(Phdr) *headers = object.programs;
    const int count = object.programCount;
    const ElfW(Phdr) *segment = nullptr;
    for (int i = 0; i < count; ++i) {
        if (headers[i].p_type == PT_DYNAMIC) segment = &headers[i];
    }
    if (segment == nullptr || segment->p_filesz > MaxDynamicBytes) return false;
    dynamic->entryCount = segment->p_filesz / sizeof(ElfW(Dyn));
    // The extra byte keeps an empty segment from asking malloc for 0 bytes, which may answer null
    // and look like a lack of memory.
    dynamic->entries = static_cast<ElfW(Dyn) *>(std::malloc(segment->p_filesz + 1));
    if (dynamic->entries == nullptr) return false;
    if (!ReadAt(fd, dynamic->entries, dynamic->entryCount * sizeof(ElfW(Dyn)), segment->p_offset))
        return false;
    ElfW(Addr) table = 0;
    std::size_t size = 0;
    bool runPath = false;
    for (std::size_t i = 0; i < dynamic->entryCount; ++i) {
        const ElfW(Sxword) tag = dynamic->entries[i].d_tag;
        if (tag == DT_STRTAB) table = dynamic->entries[i].d_un.d_ptr;
        if (tag == DT_STRSZ) size = dynamic->entries[i].d_un.d_val;
        runPath = runPath || tag == DT_RUNPATH || tag == DT_RPATH;
    }
    // Without a run path no dependency is found through $ORIGIN: the strings
    // are not needed (one read fewer for most objects).
    if (!runPath) return false;
    // DT_STRTAB holds an address, not a file offset, so it is translated through the PT_LOAD
    // segments before the table can be read from the file.
    ElfW(Off) offset = 0;
    if (size == 0 || size > MaxStringBytes || !FileOffset(headers, count, table, &offset))
        return false;
    dynamic->strings = static_cast<char *>(std::malloc(size + 1));
    if (dynamic->strings == nullptr || !ReadAt(fd, dynamic->strings, size, offset)) return false;
    dynamic->strings[size] = '\0';
    dynamic->stringsSize = size;
    return true;
}

// The first page: the ELF header and, as linkers lay files out, the program
// headers right after it.
constexpr std::size_t FirstRead = 4096;

}  // namespace

bool ReadHeaders(int fd, ObjectHeaders *headers) noexcept {
    alignas(ElfW(Ehdr)) unsigned char start[FirstRead];
    const ssize_t got = pread(fd, start, sizeof start, 0);
    if (got < static_cast<ssize_t>(sizeof(ElfW(Ehdr)))) return false;
    std::memcpy(&headers->header, start, sizeof headers->header);
    const ElfW(Ehdr) &header = headers->header;
    if (!IsOwnKindOfObject(header) || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        header.e_phnum > MaxProgramHeaders)
        return false;
    const std::size_t bytes = header.e_phnum * sizeof(ElfW(Phdr));
    // The offset is compared first so that the subtraction cannot wrap. In a 64-bit object, 13
    // headers of 56 bytes at offset 64 take 728 bytes, which fit in the 4032 left of a full first
    // read, and no second read is made.
    if (header.e_phoff <= static_cast<std::size_t>(got) &&
        bytes <= static_cast<std::size_t>(got) - header.e_phoff) {
        std::memcpy(headers->programs, start + header.e_phoff, bytes);
    } else if (!ReadAt(fd, headers->programs, bytes, header.e_phoff)) {
        return false;
    }
    headers->programCount = header.e_phnum;
    return true;
}

int ExecutableSegments(const ObjectHeaders &headers, std::uintptr_t loadAddress,
                       const void *dynamic, AddressRange **ranges) noexcept {
    *ranges = nullptr;
    bool same = false;
    int loads = 0;
    for (int i = 0; i < headers.programCount; ++i) {
        const ElfW(Phdr) &h = headers.programs[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_X) != 0) ++loads;
        if (h.p_type == PT_DYNAMIC) {
            same = loadAddress + h.p_vaddr == reinterpret_cast<std::uintptr_t>(dynamic);
        }
    }
    if (!same) return -1;
    if (loads == 0) return 0;
    auto *segments = new (std::nothrow) AddressRange[loads];
    if (segments == nullptr) return -1;
    int count = 0;
    for (int i = 0; i < headers.programCount; ++i) {
        const ElfW(Phdr) &h = headers.programs[i];
        // The same test as in the counting loop, so the array is filled exactly. The starts are
        // absolute here, while CodeSections leaves its own relative to the load address.
        if (h.p_type == PT_LOAD && (h.p_flags & PF_X) != 0)
            segments[count++] = {loadAddress + h.p_vaddr, h.p_memsz};
    }
    *ranges = segments;
    return count;
}

int CodeSections(int fd, const ObjectHeaders &headers, AddressRange **ranges) noexcept {
    *ranges = nullptr;
    const ElfW(Ehdr) &header = headers.header;
    if (header.e_shoff == 0) return -1;
    const int count = header.e_shnum;
    // e_shnum is 0 also when the real count is too large for the field and stands in the first
    // section header instead; such an object gets -1 as well.
    if (header.e_shentsize != sizeof(ElfW(Shdr)) || count == 0 || count > MaxSections) return -1;
    auto *sections = new (std::nothrow) ElfW(Shdr)[count];
    auto *code = new (std::nothrow) AddressRange[count];
    int found = -1;
    if (sections != nullptr && code != nullptr &&
        ReadAt(fd, sections, count * sizeof(ElfW(Shdr)), header.e_shoff)) {
        // From here on 0 is a real answer, that no section holds code, and *ranges is then still
        // an array for the caller to delete.
        found = 0;
        constexpr ElfW(Xword) Code = SHF_ALLOC | SHF_EXECINSTR;
        for (int i = 0; i < count; ++i) {
            if ((sections[i].sh_flags & Code) != Code || sections[i].sh_size == 0) continue;
            code[found++] = {sections[i].sh_addr, sections[i].sh_size};
        }
    }
    delete[] sections;
    if (found < 0) {
        delete[] code;
        return -1;
    }
    *ranges = code;
    return found;
}

void LoadOriginDependencies(int fd, const ObjectHeaders &headers, const char *origin, int depth,
                            LoadDependency load) noexcept {
    Dynamic dynamic;
    if (!ReadDynamic(fd, headers, &dynamic)) return;
    // DT_RPATH counts only without DT_RUNPATH; it comes before
    // LD_LIBRARY_PATH, DT_RUNPATH after it.
    const char *runPath = dynamic.Find(DT_RUNPATH);
    const char *oldPath = runPath == nullptr ? dynamic.Find(DT_RPATH) : nullptr;
    const char *withOrigin = runPath != nullptr ? runPath : oldPath;
    if (withOrigin == nullptr || !HoldsDynamicToken(withOrigin, true)) return;
    const char *libraryPath = std::getenv("LD_LIBRARY_PATH");
    for (std::size_t i = 0; i < dynamic.entryCount; ++i) {
        if (dynamic.entries[i].d_tag != DT_NEEDED) continue;
        const char *name = dynamic.String(dynamic.entries[i].d_un.d_val);
        if (name == nullptr || std::strchr(name, '/') != nullptr) continue;
        // The loader's order: the old run path, LD_LIBRARY_PATH, the run
        // path. What a folder without $ORIGIN holds is the loader's to find.
        CheckedFile file;
        char path[PathRoom];
        bool viaOrigin = false;
        int found =
            oldPath != nullptr ? SearchFolders(oldPath, origin, name, &file, path, &viaOrigin) : 0;
        // Only 0 moves on to the next list: a -1 from a FIFO or device found first stops the
        // search for this name, and nothing is loaded for it.
        if (found == 0) found = SearchFolders(libraryPath, nullptr, name, &file, path, &viaOrigin);
        if (found == 0 && runPath != nullptr) {
            found = SearchFolders(runPath, origin, name, &file, path, &viaOrigin);
        }
        // A hit in a plain folder ends the search without a load. With the run path
        // "/opt/x:$ORIGIN/lib" and the library in both folders, found is 1 but viaOrigin is false,
        // so the loader is left to take the one in /opt/x.
        if (found == 1 && viaOrigin) load(file, path, depth + 1);
        Close(&file);
    }
}

}  // namespace morvant::platform
