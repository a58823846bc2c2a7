// The heap probe: malloc and free of the test executable, counting what
// libmorvant's code asks for.
#include "heap_probe.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "interposer.h"
#include <morvant/jnu.h>
#include "jvm.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define MORVANT_HEAP_PROBE_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORVANT_HEAP_PROBE_OFF 1
#endif

namespace morvant::test {
namespace {

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// All constant-initialised: malloc may run before any constructor.
constexpr std::size_t kMaxRanges = 8;
constexpr std::size_t kMaxCalls = 256;
std::array<Range, kMaxRanges> code_ranges{};
std::atomic<std::size_t> range_count{0};
std::atomic<bool> counting{false};
std::atomic<int> fail_skip{0};
std::atomic<int> fail_times{0};

struct Slot {
    std::atomic<std::size_t> size;
    std::atomic<void *> block;
    std::atomic<bool> freed;
};
std::array<Slot, kMaxCalls> slots{};
std::atomic<std::size_t> slot_count{0};

[[maybe_unused]] bool from_library(void *caller) {
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    const std::size_t n = range_count.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i) {
        if (address >= code_ranges[i].begin && address < code_ranges[i].end) return true;
    }
    return false;
}

// The executable segments of the object that holds address.
int find_code(struct dl_phdr_info *info, std::size_t, void *data) {
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        holds |= ph.p_type == PT_LOAD && address >= begin && address < begin + ph.p_memsz;
    }
    if (!holds) return 0;
    std::size_t n = 0;
    for (int i = 0; i < info->dlpi_phnum && n < kMaxRanges; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
        const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        code_ranges[n++] = {begin, begin + ph.p_memsz};
    }
    range_count.store(n, std::memory_order_release);
    return 1;
}

void locate_library() {
    if (range_count.load(std::memory_order_acquire) != 0) return;
    void *library = dlopen(MORVANT_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    void *symbol = library != nullptr ? dlsym(library, "JNU_NewStringPlatform") : nullptr;
    if (symbol == nullptr || dl_iterate_phdr(find_code, symbol) == 0) {
        std::fprintf(stderr, "heap probe: cannot locate libmorvant's code\n");
        std::abort();
    }
}

}  // namespace

#ifdef MORVANT_HEAP_PROBE_OFF
bool HeapProbe::available() { return false; }
#else
bool HeapProbe::available() { return true; }
#endif

HeapProbe::HeapProbe() {
    if (counting.load()) {
        std::fprintf(stderr, "heap probe: only one may be active\n");
        std::abort();
    }
    locate_library();
    slot_count.store(0);
    fail_skip.store(0);
    fail_times.store(0);
    counting.store(true);
}

HeapProbe::~HeapProbe() { counting.store(false); }

std::vector<HeapCall> HeapProbe::mallocs() const {
    std::vector<HeapCall> out;
    const std::size_t n = std::min(slot_count.load(), kMaxCalls);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back({slots[i].size.load(), slots[i].block.load(), slots[i].freed.load()});
    }
    return out;
}

void HeapProbe::fail(int skip, int times) {
    fail_skip.store(skip);
    fail_times.store(times);
}

}  // namespace morvant::test

#ifndef MORVANT_HEAP_PROBE_OFF
extern "C" {
void *__libc_malloc(std::size_t);
void __libc_free(void *);

__attribute__((visibility("default"))) void *malloc(std::size_t size) {
    using namespace morvant::test;
    if (!counting.load(std::memory_order_relaxed) || !from_library(__builtin_return_address(0))) {
        return __libc_malloc(size);
    }
    void *block = nullptr;
    if (fail_times.load() > 0 && fail_skip.fetch_sub(1) <= 0) {
        fail_times.fetch_sub(1);
        errno = ENOMEM;
    } else {
        block = __libc_malloc(size);
    }
    const std::size_t i = slot_count.fetch_add(1);
    if (i < kMaxCalls) {
        slots[i].size.store(size);
        slots[i].block.store(block);
        slots[i].freed.store(false);
    }
    return block;
}

__attribute__((visibility("default"))) void free(void *block) {
    using namespace morvant::test;
    if (block != nullptr && counting.load(std::memory_order_relaxed) &&
        from_library(__builtin_return_address(0))) {
        const std::size_t n = std::min(slot_count.load(), kMaxCalls);
        for (std::size_t i = 0; i < n; ++i) {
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
    set_system_property(env_, "sun.jnu.encoding", "ISO8859-1");
    jstring empty = env_->NewStringUTF("");
    {
        HeapProbe probe;
        void *own = std::malloc(64);
        jboolean is_copy;
        const char *chars = JNU_GetStringPlatformChars(env_, empty, &is_copy);
        ASSERT_NE(chars, nullptr);
        std::free(own);
        const auto calls = probe.mallocs();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].size, 4u);
        EXPECT_EQ(calls[0].block, chars);
        JNU_ReleaseStringPlatformChars(env_, empty, chars);
    }
    HeapProbe probe;
    probe.fail();
    jboolean is_copy;
    EXPECT_EQ(JNU_GetStringPlatformChars(env_, empty, &is_copy), nullptr);
    EXPECT_EQ(take_exception(env_).class_name, "java/lang/OutOfMemoryError");
    EXPECT_EQ(probe.mallocs().size(), 1u);
    EXPECT_NE(JNU_GetStringPlatformChars(env_, empty, &is_copy), nullptr);
}

}  // namespace
}  // namespace morvant::test
