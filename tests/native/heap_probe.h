// Counts the heap allocations that libmorvant's own code makes, and makes
// them fail on demand. The test executable defines malloc, calloc and free (passing
// everything on to the C library's allocator) and looks at each call's
// return address: only calls made from libmorvant's code count, so the JVM's
// own threads allocating at the same time do not disturb the counts.
#ifndef MORVANT_TESTS_HEAP_PROBE_H
#define MORVANT_TESTS_HEAP_PROBE_H

#include <cstddef>
#include <vector>

namespace morvant::test {

struct HeapCall {
    std::size_t size;  // bytes asked for
    void *block;       // what malloc answered (null when failed)
    bool freed;        // given back with free from libmorvant since
};

class HeapProbe {
  public:
    // Whether this build can interpose (not under a sanitizer, which owns
    // malloc itself); tests that need the probe skip otherwise.
    static bool Available();

    // Starts counting; only one probe may be active.
    HeapProbe();
    ~HeapProbe();
    HeapProbe(const HeapProbe &) = delete;
    HeapProbe &operator=(const HeapProbe &) = delete;

    // libmorvant's malloc and calloc calls since the start, in order.
    std::vector<HeapCall> Mallocs() const;

    // After `skip` successful allocations from libmorvant, the next `times` fail.
    void Fail(int skip = 0, int times = 1);
};

}  // namespace morvant::test

#define MORVANT_REQUIRE_HEAP_PROBE()                                     \
    do {                                                                 \
        if (!::morvant::test::HeapProbe::Available())                    \
            GTEST_SKIP() << "malloc cannot be interposed in this build"; \
    } while (0)

#endif
