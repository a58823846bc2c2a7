#include "loader_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace morvant::platform {
namespace {

constexpr char CachePath[] = "/etc/ld.so.cache";
constexpr char Magic[] = "glibc-ld.so.cache1.1";  // the format of glibc 2.32 on, alone

// The layout that ldconfig writes: a header, then the entries; the names
// are offsets from the start of the file.
struct Header {
    char magic[sizeof Magic - 1];
    std::uint32_t entryCount;
    std::uint32_t stringsLength;
    std::uint8_t flags;
    std::uint8_t unused[3];
    std::uint32_t extensionOffset;
    std::uint32_t unused2[3];
};
struct Entry {
    std::int32_t flags;
    std::uint32_t key;
    std::uint32_t value;
    std::uint32_t osVersion;
    std::uint64_t hardwareCapabilities;
};
static_assert(sizeof(Header) == 48 && sizeof(Entry) == 24, "the cache's layout");

// The NUL-terminated string at offset, or null when it does not end inside.
const char *StringAt(const char *file, std::size_t size, std::uint32_t offset) {
    if (offset >= size) return nullptr;
    return std::memchr(file + offset, '\0', size - offset) != nullptr ? file + offset : nullptr;
}

}  // namespace

int CachedPaths(const char *name, char (&paths)[CachedPathCount][PathRoom]) noexcept {
    const int fd = open(CachePath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return 0;
    struct stat status;
    void *map = MAP_FAILED;
    // A regular file only: the cache is read as memory.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::size_t>(status.st_size) >= sizeof(Header)) {
        map = mmap(nullptr, status.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    close(fd);
    if (map == MAP_FAILED) return 0;
    const auto *file = static_cast<const char *>(map);
    const std::size_t size = status.st_size;
    Header header;
    std::memcpy(&header, file, sizeof header);
    int count = 0;
    if (std::memcmp(header.magic, Magic, sizeof header.magic) == 0 &&
        header.entryCount <= (size - sizeof header) / sizeof(Entry)) {
        for (std::uint32_t i = 0; i < header.entryCount && count < CachedPathCount; ++i) {
            Entry entry;
            std::memcpy(&entry, file + sizeof header + i * sizeof entry, sizeof entry);
            const char *key = StringAt(file, size, entry.key);
            const char *value = StringAt(file, size, entry.value);
            if (key == nullptr || value == nullptr || entry.hardwareCapabilities != 0) continue;
            if (std::strcmp(key, name) != 0 || std::strlen(value) >= PathRoom) continue;
            std::strcpy(paths[count++], value);
        }
    }
    munmap(map, size);
    return count;
}

}  // namespace morvant::platform
