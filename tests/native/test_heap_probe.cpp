// The heap probe: malloc, calloc and free of the test executable, counting
// what libmorvant's code asks for.
#include "heap_probe.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <morvant/jnu.h>
#include "interposer.h"
#include "jvm.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
// A sanitizer runtime brings its own malloc and free, so the replacements below are left out and
// Available answers false.
#define MORVANT_HEAP_PROBE_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers by these macros. Defining the same text twice is allowed, so both
// tests may hold at once.
#define MORVANT_HEAP_PROBE_OFF 1
#endif

namespace morvant::test {
namespace {

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// All constant-initialised: malloc may run before any constructor.
constexpr std::size_t MaxRanges = 8;
// Calls past this number are still served and still raise slotCount, but leave no record, so
// readers clamp the count to it.
constexpr std::size_t MaxCalls = 256;
std::array<Range, MaxRanges> codeRanges{};
// Zero until the library is located; while it is zero, FromLibrary answers false for every
// address.
std::atomic<std::size_t> rangeCount{0};
std::atomic<bool> counting{false};
std::atomic<int> failSkip{0};
std::atomic<int> failTimes{0};

// A fixed array of atomics, because the recording happens inside malloc, on whatever thread calls
// it, where a growing container would call malloc again.
struct Slot {
    std::atomic<std::size_t> size;
    std::atomic<void *> block;
    std::atomic<bool> freed;
};
std::array<Slot, MaxCalls> slots{};
std::atomic<std::size_t> slotCount{0};

[[maybe_unused]] bool FromLibrary(void *caller) {
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    const std::size_t n = rangeCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i) {
        if (address >= codeRanges[i].begin && address < codeRanges[i].end) return true;
    }
    return false;
}

// The executable segments of the object that holds address.
int FindCode(struct dl_phdr_info *info, std::size_t, void *data) {
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        holds |= ph.p_type == PT_LOAD && address >= begin && address < begin + ph.p_memsz;
    }
    // Zero makes dl_iterate_phdr go on to the next object; the 1 below stops it and tells
    // LocateLibrary that the object was found.
    if (!holds) return 0;
    std::size_t n = 0;
    for (int i = 0; i < info->dlpi_phnum && n < MaxRanges; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
        const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        codeRanges[n++] = {begin, begin + ph.p_memsz};
    }
    // Released after the ranges are written, so that a reader that acquires the count sees them
    // filled.
    rangeCount.store(n, std::memory_order_release);
    return 1;
}

// Takes the address of one exported function and lets FindCode find the object around it.
// RTLD_NOLOAD gives a handle only to a library already loaded, so no second copy is brought in.
// The ranges are kept for later probes.
void LocateLibrary() {
    if (rangeCount.load(std::memory_order_acquire) != 0) return;
    void *library = dlopen(MORVANT_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    void *symbol = library != nullptr ? dlsym(library, "JNU_NewStringPlatform") : nullptr;
    if (symbol == nullptr || dl_iterate_phdr(FindCode, symbol) == 0) {
        std::fprintf(stderr, "heap probe: cannot locate libmorvant's code\n");
        std::abort();
    }
}

}  // namespace

#ifdef MORVANT_HEAP_PROBE_OFF
bool HeapProbe::Available() {
    return false;
}
#else
bool HeapProbe::Available() {
    return true;
}
#endif

HeapProbe::HeapProbe() {
    if (counting.load()) {
        std::fprintf(stderr, "heap probe: only one may be active\n");
        std::abort();
    }
    LocateLibrary();
    slotCount.store(0);
    failSkip.store(0);
    failTimes.store(0);
    // Last, so that LocateLibrary is done and the counters are reset before a call is recorded.
    counting.store(true);
}

HeapProbe::~HeapProbe() {
    counting.store(false);
}

std::vector<HeapCall> HeapProbe::Mallocs() const {
    std::vector<HeapCall> out;
    const std::size_t n = std::min(slotCount.load(), MaxCalls);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back({slots[i].size.load(), slots[i].block.load(), slots[i].freed.load()});
    }
    return out;
}

void HeapProbe::Fail(int skip, int times) {
    failSkip.store(skip);
    failTimes.store(times);
}

}  // namespace morvant::test

#ifndef MORVANT_HEAP_PROBE_OFF
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void __libc_free(void *);
}

namespace {

// One allocation of size bytes asked for from caller: counted (and failed on
// demand) when it comes from libmorvant's code.
template <typename Allocate>
void *Allocation(std::size_t size, void *caller, Allocate allocate) {
    using namespace morvant::test;
    if (!counting.load(std::memory_order_relaxed) || !FromLibrary(caller)) return allocate();
    void *block = nullptr;
    // With Fail(1, 1) the first counted call reads a skip of 1 and is served, the second reads 0
    // and fails, and the third finds failTimes at 0 and is served.
    if (failTimes.load() > 0 && failSkip.fetch_sub(1) <= 0) {
        failTimes.fetch_sub(1);
        errno = ENOMEM;
    } else {
        block = allocate();
    }
    // A refused call takes a slot too, with a null block.
    const std::size_t i = slotCount.fetch_add(1);
    if (i < MaxCalls) {
        slots[i].size.store(size);
        slots[i].block.store(block);
        slots[i].freed.store(false);
    }
    return block;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void *malloc(std::size_t size) {
    // The return address is read here, in the function the library calls; inside Allocation it
    // could point back into malloc.
    return Allocation(size, __builtin_return_address(0), [size] { return __libc_malloc(size); });
}

__attribute__((visibility("default"))) void *calloc(std::size_t count, std::size_t size) {
    // A product that overflows is recorded as SIZE_MAX, and the test for zero keeps the division
    // valid. The real calloc gets both operands and judges the overflow itself.
    const std::size_t bytes = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    return Allocation(bytes, __builtin_return_address(0),
                      [count, size] { return __libc_calloc(count, size); });
}

__attribute__((visibility("default"))) void free(void *block) {
    using namespace morvant::test;
    if (block != nullptr && counting.load(std::memory_order_relaxed) &&
        FromLibrary(__builtin_return_address(0))) {
        const std::size_t n = std::min(slotCount.load(), MaxCalls);
        for (std::size_t i = 0; i < n; ++i) {
            // No early exit: an address handed out again after a free can stand in several slots.
            if (slots[i].block.load() == block) slots[i].freed.store(true);
        }
    }
    __libc_free(block);
}
}  // extern "C"
#endif

namespace morvant::test {
namespace {

using HeapProbeTest = JvmTest;

// The probe sees the library's allocations, and no others, and can make them
// fail: a platform string buffer is the simplest one there is.
TEST_F(HeapProbeTest, CountsAndFailsTheLibrarysOwnAllocations) {
    MORVANT_REQUIRE_HEAP_PROBE();
    SetSystemProperty(env_, "sun.jnu.encoding", "ISO8859-1");
    jstring empty = env_->NewStringUTF("");
    {
        // The scope ends this probe before the next is made, since the constructor aborts on a
        // second one.
        HeapProbe probe;
        // Asked for by the test itself, outside the library's ranges, so the list below must hold
        // one call and not two.
        void *own = std::malloc(64);
        jboolean isCopy;
        const char *chars = JNU_GetStringPlatformChars(env_, empty, &isCopy);
        ASSERT_NE(chars, nullptr);
        std::free(own);
        const auto calls = probe.Mallocs();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].size, 4u);
        EXPECT_EQ(calls[0].block, chars);
        JNU_ReleaseStringPlatformChars(env_, empty, chars);
    }
    HeapProbe probe;
    probe.Fail();
    jboolean isCopy;
    EXPECT_EQ(JNU_GetStringPlatformChars(env_, empty, &isCopy), nullptr);
    EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
    EXPECT_EQ(probe.Mallocs().size(), 1u);
    // The failure was spent on the first request, so the same request is now served.
    EXPECT_NE(JNU_GetStringPlatformChars(env_, empty, &isCopy), nullptr);
}

}  // namespace
}  // namespace morvant::test
