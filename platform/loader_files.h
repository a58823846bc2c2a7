// The files that the POSIX loader is given: what a path names, found and
// checked before the loader opens it. Inside the platform layer only.
#ifndef MORVANT_PLATFORM_LOADER_FILES_H
#define MORVANT_PLATFORM_LOADER_FILES_H

#include <link.h>
#include <sys/types.h>

#include <cstddef>

namespace morvant::platform {

// The room for a path built here; a longer one names no library.
constexpr std::size_t PathRoom = 4096;

// True when path holds a token that the loader would replace ($ORIGIN, $LIB,
// $PLATFORM, each also in braces). With onlyOrigin, $ORIGIN alone counts.
bool HoldsDynamicToken(const char *path, bool onlyOrigin = false) noexcept;

// A regular file, opened without blocking and without reading it
// (O_PATH): a FIFO, a device or a folder is never opened for reading.
struct CheckedFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    // Whether the path it was opened by is its real path: absolute, with no
    // link, "." or ".." step and no repeated '/' on the way.
    bool namedByPath = false;
};

// Opens path as a CheckedFile; false (nothing open) for anything but a
// regular file, or a link to one.
bool OpenRegular(const char *path, CheckedFile *file) noexcept;

// Opens the file behind file.fd for reading, from the descriptor itself:
// the same file, whatever its path names by now. -1 when it cannot.
int ReopenForReading(const CheckedFile &file) noexcept;

// True when the file on fd is an ELF object of this process's class, byte
// order and machine, as the loader's search requires of what it takes.
bool IsOwnKindOfObject(int fd) noexcept;
bool IsOwnKindOfObject(const ElfW(Ehdr) & header) noexcept;

// Looks a bare name up as the loader does: the folders that it searches for
// this library's dlopen (LD_LIBRARY_PATH, run paths, its default folders),
// then its cache. The first regular file of the right kind found is opened
// into *file and its path written to path; a FIFO or device found first ends
// the search with false.
bool SearchLibrary(const char *name, CheckedFile *file, char (&path)[PathRoom]) noexcept;

// Looks name up in the folders of a search list ("a:b:c"), with $ORIGIN
// standing for origin (entries with it are left out when origin is null, and
// so are entries with another token), as the loader would for a dependency.
// Answers 1 when found, with *file open, its path in path and *viaOrigin
// telling whether its entry held $ORIGIN; -1 when the first file of that name
// is a FIFO or a device; 0 when the list does not hold it.
int SearchFolders(const char *list, const char *origin, const char *name, CheckedFile *file,
                  char (&path)[PathRoom], bool *viaOrigin) noexcept;

// The name under which the loader opens the file on fd: the descriptor
// itself in /proc, so that the file checked is the file loaded whatever its
// path names by now. It is spelled anew each time, as steps of "/" before
// "proc": the digits of a serial number and then those of the serial's
// address (the test programs hold a copy of this layer beside the
// library's), each digit d as d more '/' and a "." step. A "." costs the
// open about 30 ns there (65 ns in /proc/self/fd) and a '/' under 1 ns:
// digits of base 32 need the fewest nanoseconds.
void DescriptorName(int fd, char (&name)[PathRoom]) noexcept;

// Gives the object that handle names, when it was loaded just now under the
// DescriptorName loadedAs, the path of its file as its name: debuggers,
// symbolizers, crash reports and dladdr read the name as a file's, and
// /proc/self/fd/N is no file in their process, or by then another in this
// one. That path is path where the file was named by it (file.namedByPath),
// else what /proc tells of the descriptor fd. Answers the name it replaced
// (kept by the caller: another thread may be reading it), or null.
const char *NameAfterItsFile(void *handle, const char *loadedAs, const CheckedFile &file,
                             const char *path, int fd) noexcept;

void Close(CheckedFile *file) noexcept;

}  // namespace morvant::platform

#endif
