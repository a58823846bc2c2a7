#include "loader_files.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "loader_cache.h"

namespace morvant::platform {
namespace {

// Names the loader is given are never the same twice: the loader answers a
// name it has loaded before without opening anything, and a descriptor's
// number is taken again once closed (see DescriptorName).
std::atomic<unsigned> loadSerial{0};

constexpr char DescriptorFolder[] = "/proc/self/fd/";

constexpr const char *TokenNames[] = {"ORIGIN", "LIB", "PLATFORM"};

// The length of the token that starts at text (just after a '$'), or 0: the
// name alone and not followed by a name character, or the name in braces,
// as the loader reads it.
std::size_t TokenLength(const char *text, const char *name) {
    const bool braced = text[0] == '{';
    const std::size_t length = std::strlen(name);
    if (std::strncmp(text + braced, name, length) != 0) return 0;
    const char next = text[braced + length];
    if (braced) return next == '}' ? length + 2 : 0;
    const bool nameCharacter = (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
                               (next >= '0' && next <= '9') || next == '_';
    return nameCharacter ? 0 : length;
}

bool IsFifoOrDevice(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// Whether path is absolute, with no empty, "." or ".." step.
bool IsPlainAbsolute(const char *path) {
    if (path[0] != '/') return false;
    for (const char *step = path + 1;; ++step) {
        const char *end = std::strchr(step, '/');
        const std::size_t length = end != nullptr ? end - step : std::strlen(step);
        if (length == 0 || (step[0] == '.' && (length == 1 || (length == 2 && step[1] == '.'))))
            return false;
        if (end == nullptr) return true;
        step = end;
    }
}

// Opens path O_PATH where no link lies on its way, else -1: a plain absolute
// path opened so is the file's real path, which /proc need not be asked for.
int OpenWithoutLinks(const char *path) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
#else
    (void)path;
    errno = ENOSYS;
    return -1;
#endif
}

// Whether an open that OpenWithoutLinks refused with error would fail
// alike: the same steps, up to the first link, as a plain open takes.
bool FailsAlike(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ENAMETOOLONG;
}

// Opens path into *file: 1 a regular file, -1 a FIFO or a device, 0 nothing
// there that a search should stop at (missing, a folder, a socket).
int OpenEntry(const char *path, CheckedFile *file) {
    const bool plain = IsPlainAbsolute(path);
    int fd = plain ? OpenWithoutLinks(path) : -1;
    const bool namedByPath = fd >= 0;
    // A link on the way (or no openat2: an old kernel, an emulator, a
    // filter): the path's own open, and /proc names the file.
    if (fd < 0 && plain && FailsAlike(errno)) return 0;
    if (fd < 0) fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat status;
    if (fstat(fd, &status) != 0) {
        close(fd);
        return 0;
    }
    if (!S_ISREG(status.st_mode)) {
        const bool blocking = IsFifoOrDevice(status.st_mode);
        close(fd);
        return blocking ? -1 : 0;
    }
    *file = {fd, status.st_dev, status.st_ino, namedByPath};
    return 1;
}

// Opens folder/name when it is a library the loader's search would take:
// as OpenEntry, with a regular file of another kind counted as absent.
int OpenCandidate(const char *folder, std::size_t folderLength, const char *name, CheckedFile *file,
                  char (&path)[PathRoom]) {
    const int length = std::snprintf(path, sizeof path, "%.*s%s%s", static_cast<int>(folderLength),
                                     folder, folderLength == 0 ? "" : "/", name);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return 0;
    const int found = OpenEntry(path, file);
    if (found != 1) return found;
    const int readable = ReopenForReading(*file);
    const bool ownKind = readable >= 0 && IsOwnKindOfObject(readable);
    if (readable >= 0) close(readable);
    if (ownKind) return 1;
    Close(file);
    return 0;
}

// This object's link map: dlinfo answers for it the folders that the
// loader searches for a dlopen made from here.
link_map *OwnObject() {
    Dl_info info;
    void *object = nullptr;
    static const int anchor = 0;
    if (dladdr1(&anchor, &info, &object, RTLD_DL_LINKMAP) == 0) return nullptr;
    return static_cast<link_map *>(object);
}

}  // namespace

bool HoldsDynamicToken(const char *path, bool onlyOrigin) noexcept {
    for (const char *at = std::strchr(path, '$'); at != nullptr; at = std::strchr(at + 1, '$')) {
        for (const char *name : TokenNames) {
            if (TokenLength(at + 1, name) != 0) return true;
            if (onlyOrigin) break;
        }
    }
    return false;
}

bool OpenRegular(const char *path, CheckedFile *file) noexcept {
    return OpenEntry(path, file) == 1;
}

int ReopenForReading(const CheckedFile &file) noexcept {
    char path[32];
    std::snprintf(path, sizeof path, "%s%d", DescriptorFolder, file.fd);
    return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

bool IsOwnKindOfObject(int fd) noexcept {
    ElfW(Ehdr) header;
    return pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
           IsOwnKindOfObject(header);
}

bool IsOwnKindOfObject(const ElfW(Ehdr) & header) noexcept {
    static const auto *own = [] {
        Dl_info info;
        const auto self = static_cast<bool (*)(int) noexcept>(&IsOwnKindOfObject);
        return dladdr(reinterpret_cast<void *>(self), &info) != 0
                   ? static_cast<const ElfW(Ehdr) *>(info.dli_fbase)
                   : nullptr;
    }();
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
    if (own == nullptr) return true;
    return header.e_ident[EI_CLASS] == own->e_ident[EI_CLASS] &&
           header.e_ident[EI_DATA] == own->e_ident[EI_DATA] && header.e_machine == own->e_machine;
}

int SearchFolders(const char *list, const char *origin, const char *name, CheckedFile *file,
                  char (&path)[PathRoom], bool *viaOrigin) noexcept {
    for (const char *entry = list; entry != nullptr && *entry != '\0';) {
        const char *end = std::strpbrk(entry, ":;");
        const std::size_t length = end != nullptr ? end - entry : std::strlen(entry);
        char folder[PathRoom];
        std::size_t used = 0;
        bool fits = true;
        // $ORIGIN and ${ORIGIN} become origin; an entry with another token
        // is the loader's own to expand, and is left out here.
        bool otherToken = false;
        *viaOrigin = false;
        for (std::size_t i = 0; i < length && fits; ++i) {
            const std::size_t token = entry[i] == '$' ? TokenLength(entry + i + 1, "ORIGIN") : 0;
            if (token != 0 && origin != nullptr) {
                const std::size_t originLength = std::strlen(origin);
                fits = used + originLength < sizeof folder;
                if (fits) std::memcpy(folder + used, origin, originLength);
                used += originLength;
                i += token;
                *viaOrigin = true;
                continue;
            }
            if (entry[i] == '$') {
                for (const char *name : TokenNames) {
                    otherToken = otherToken || TokenLength(entry + i + 1, name) != 0;
                }
            }
            fits = used + 1 < sizeof folder;
            if (fits) folder[used++] = entry[i];
        }
        if (fits && !otherToken) {
            // An empty entry is the current folder, as the loader has it.
            const int found =
                OpenCandidate(used == 0 ? "." : folder, used == 0 ? 1 : used, name, file, path);
            if (found != 0) return found;
        }
        entry = end != nullptr ? end + 1 : nullptr;
    }
    return 0;
}

bool SearchLibrary(const char *name, CheckedFile *file, char (&path)[PathRoom]) noexcept {
    link_map *own = OwnObject();
    Dl_serinfo size;
    if (own != nullptr && dlinfo(own, RTLD_DI_SERINFOSIZE, &size) == 0) {
        auto *info = static_cast<Dl_serinfo *>(std::malloc(size.dls_size));
        if (info == nullptr) return false;
        *info = size;
        int found = 0;
        if (dlinfo(own, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt && found == 0; ++i) {
                const char *folder = info->dls_serpath[i].dls_name;
                found = OpenCandidate(folder, std::strlen(folder), name, file, path);
            }
        }
        std::free(info);
        if (found != 0) return found == 1;
    }
    // The cache answers a name with full paths, several when several folders
    // hold it (other machines' libraries among them).
    char cached[CachedPathCount][PathRoom];
    const int count = CachedPaths(name, cached);
    for (int i = 0; i < count; ++i) {
        const int found = OpenCandidate("", 0, cached[i], file, path);
        if (found != 0) return found == 1;
    }
    return false;
}

void DescriptorName(int fd, char (&name)[PathRoom]) noexcept {
    // Plain stores: one formatted print a digit cost 2-3 us a load.
    std::size_t used = 0;
    const auto put = [&](const char *text) {
        while (*text != '\0') name[used++] = *text++;
    };
    const auto digit = [&](unsigned value) {
        for (unsigned i = 0; i < value; ++i) name[used++] = '/';
        put("./");
    };
    name[used++] = '/';
    // The serial's digits, lowest first (names differ early for the loader,
    // which compares a new one with those of every object), in base 31, and
    // a 31 after them; then those of the address, whose two low bits are
    // always 0, in base 32.
    for (auto value = loadSerial.fetch_add(1, std::memory_order_relaxed) + 1ULL; value != 0;
         value /= 31)
        digit(static_cast<unsigned>(value % 31));
    digit(31);
    for (auto value = reinterpret_cast<std::uintptr_t>(&loadSerial) >> 2; value != 0; value /= 32)
        digit(static_cast<unsigned>(value % 32));
    put(DescriptorFolder + 1);
    char digits[16];
    int count = 0;
    for (auto value = static_cast<unsigned>(fd); count == 0 || value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    while (count > 0) name[used++] = digits[--count];
    name[used] = '\0';
}

const char *NameAfterItsFile(void *handle, const char *loadedAs, const CheckedFile &file,
                             const char *path, int fd) noexcept {
    link_map *object = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &object) != 0 || object == nullptr) return nullptr;
    if (object->l_name == nullptr || std::strcmp(object->l_name, loadedAs) != 0) {
        return nullptr;  // an object loaded before, under its own name
    }
    char *name = nullptr;
    if (file.namedByPath) {
        name = strdup(path);
    } else {
        char link[32];
        char real[PathRoom];
        std::snprintf(link, sizeof link, "%s%d", DescriptorFolder, fd);
        const ssize_t length = readlink(link, real, sizeof real - 1);
        if (length <= 0) return nullptr;
        real[length] = '\0';
        name = strdup(real);
    }
    if (name == nullptr) return nullptr;
    const char *former = object->l_name;
    object->l_name = name;
    return former;
}

void Close(CheckedFile *file) noexcept {
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
}

}  // namespace morvant::platform
