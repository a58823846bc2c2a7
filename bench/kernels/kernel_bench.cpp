// The char-map kernels without a JVM, each against the scalar path and the
// floor loop of its instruction set (the same bytes read and written, nothing
// mapped): medians of samples interleaved at random in one process, printed
// as ratios with the goals they are held to.
//
//   kernel_bench [--lengths=N,N,...] [--offsets=0,8] [--cold] [--rounds=N]
//
// --offsets moves the input that many bytes off a 64-byte boundary (Java
// arrays start 8 bytes past one); --cold also times the longest length with
// both buffers flushed from the caches before each call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "char_maps_paths.h"
#include "kernel_floor.h"

namespace morvant::bench {
namespace {

using jnu::CharMapPath;
using jnu::NarrowFn;
using jnu::WidenFn;
using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<std::size_t> lengths{1 << 20};
    std::vector<std::size_t> offsets{0};
    bool cold = false;
    int rounds = 31;
};

std::vector<std::size_t> ParseList(const char *text) {
    std::vector<std::size_t> out;
    for (char *end = nullptr;; text = end + 1) {
        out.push_back(std::strtoul(text, &end, 10));
        if (*end != ',') break;
    }
    return out;
}

// One kernel of a comparison: a narrowing or a widening of the group's input.
struct Variant {
    std::string name;
    NarrowFn narrow = nullptr;
    WidenFn widen = nullptr;
    std::vector<double> samples;
};

// A buffer of 64-byte aligned storage, offset bytes in.
struct Buffer {
    std::vector<unsigned char> storage;
    unsigned char *data;
    Buffer(std::size_t bytes, std::size_t offset) : storage(bytes + offset + 128) {
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        data = storage.data() + ((64 - address % 64) % 64) + offset;
    }
};

// The input of a group: text in the map's range (an accented letter every
// eighth unit where the map has one), so that every unit maps to itself.
struct Input {
    Buffer units, bytes, narrowOut, wideOut;
    Input(std::size_t n, std::size_t offset, bool ascii)
        : units(2 * n, offset), bytes(n, offset), narrowOut(n, 0), wideOut(2 * n, 0) {
        auto *u = reinterpret_cast<jchar *>(units.data);
        for (std::size_t i = 0; i < n; ++i) {
            u[i] = i % 8 == 7 && !ascii ? 0xE9 : static_cast<jchar>('a' + i % 26);
            bytes.data[i] = static_cast<unsigned char>(u[i]);
        }
    }
};

void Flush(const void *p, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 64) FlushLine(static_cast<const char *>(p) + i);
}

// ns of one call: repeated often enough to measure short lengths, after one
// call that brings the buffers into the caches (or with them flushed).
double Sample(const Variant &v, const Input &in, std::size_t n, bool cold) {
    const std::size_t repeats =
        cold ? 1 : std::max<std::size_t>(1, (std::size_t{1} << 22) / (n + 16));
    auto call = [&] {
        if (v.narrow != nullptr) {
            v.narrow(reinterpret_cast<const jchar *>(in.units.data), n,
                     reinterpret_cast<char *>(in.narrowOut.data));
        } else {
            v.widen(reinterpret_cast<const char *>(in.bytes.data), n,
                    reinterpret_cast<jchar *>(in.wideOut.data));
        }
    };
    if (cold) {
        Flush(in.units.data, 2 * n);
        Flush(in.bytes.data, n);
        Flush(in.narrowOut.data, n);
        Flush(in.wideOut.data, 2 * n);
        FlushFence();
    } else {
        call();
    }
    const auto start = Clock::now();
    for (std::size_t r = 0; r < repeats; ++r) call();
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    return took.count() / static_cast<double>(repeats);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct MapInfo {
    const char *name;
    NarrowFn CharMapPath::*narrow;
    WidenFn CharMapPath::*widen;
    bool ascii;
};
constexpr MapInfo Maps[] = {
    {"latin1", &CharMapPath::narrowLatin1, &CharMapPath::widenLatin1, false},
    {"ascii", &CharMapPath::narrowAscii, &CharMapPath::widenAscii, true},
    {"cp1252", &CharMapPath::narrowWindows1252, &CharMapPath::widenWindows1252, false},
};

// A vector path and the floor loop of its instruction set.
struct PathFloor {
    const CharMapPath *path;
    NarrowFn narrowFloor;
    WidenFn widenFloor;
};

std::vector<PathFloor> Paths() {
    std::vector<PathFloor> paths;
#if MORVANT_CHAR_MAPS_X86
    if (jnu::Sse2Usable()) paths.push_back({&jnu::Sse2CharMaps, NarrowFloorSse2, WidenFloorSse2});
    if (jnu::Avx2Usable()) paths.push_back({&jnu::Avx2CharMaps, NarrowFloorAvx2, WidenFloorAvx2});
#endif
    return paths;
}

// The goals, as the largest ratio allowed: ours / reference.
struct Goal {
    const char *reference;
    double limit;
};
#if defined(__i386__)
// The 32-bit DLL: at least 8 times the scalar loop's speed, within 1.5 times
// the floor loop.
constexpr Goal Goals[] = {{"scalar", 1.0 / 8}, {"floor", 1.5}};
#else
constexpr Goal Goals[] = {{"floor", 1.05}};
#endif

int missed = 0;

void Compare(const MapInfo &map, bool narrowing, std::size_t n, std::size_t offset, bool cold,
             int rounds, std::mt19937 &rng) {
    const Input in(n, offset, map.ascii);
    const auto paths = Paths();
    std::vector<Variant> variants;
    auto add = [&](std::string name, NarrowFn narrow, WidenFn widen) {
        Variant v;
        v.name = std::move(name);
        if (narrowing) {
            v.narrow = narrow;
        } else {
            v.widen = widen;
        }
        variants.push_back(std::move(v));
    };
    add("scalar", jnu::ScalarCharMaps.*map.narrow, jnu::ScalarCharMaps.*map.widen);
    for (const auto &p : paths) {
        add(p.path->name, p.path->*map.narrow, p.path->*map.widen);
        add(std::string("floor-") + p.path->name, p.narrowFloor, p.widenFloor);
    }
    std::vector<std::size_t> order(variants.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int r = 0; r < rounds; ++r) {
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t i : order) variants[i].samples.push_back(Sample(variants[i], in, n, cold));
    }
    auto median = [&](const std::string &name) {
        for (const auto &v : variants) {
            if (v.name == name) return Median(v.samples);
        }
        return 0.0;
    };
    const double scalar = median("scalar");
    for (const auto &p : paths) {
        const double ours = median(p.path->name);
        const double floor = median(std::string("floor-") + p.path->name);
        std::printf(
            "%-7s %-6s %8zu +%-2zu %-4s %-5s %12.1f  scalar %12.1f (%5.3f)  floor %12.1f "
            "(%5.3f)",
            narrowing ? "narrow" : "widen", map.name, n, offset, cold ? "cold" : "hot",
            p.path->name, ours, scalar, ours / scalar, floor, ours / floor);
        for (const Goal &g : Goals) {
            const double ratio = ours / (std::strcmp(g.reference, "scalar") == 0 ? scalar : floor);
            const bool met = ratio <= g.limit;
            missed += !met;
            std::printf("  %s<=%.3f %s", g.reference, g.limit, met ? "met" : "MISSED");
        }
        std::printf("\n");
    }
}

}  // namespace
}  // namespace morvant::bench

int main(int argc, char **argv) {
    using namespace morvant::bench;
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--lengths=", 0) == 0) {
            options.lengths = ParseList(argv[i] + 10);
        } else if (arg.rfind("--offsets=", 0) == 0) {
            options.offsets = ParseList(argv[i] + 10);
        } else if (arg == "--cold") {
            options.cold = true;
        } else if (arg.rfind("--rounds=", 0) == 0) {
            options.rounds = std::atoi(argv[i] + 9);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--lengths=N,...] [--offsets=N,...] [--cold] "
                         "[--rounds=N]\n",
                         argv[0]);
            return 2;
        }
    }
    std::printf("CPU: %s; path chosen: %s\n", CpuModel().c_str(),
                morvant::jnu::ActiveCharMaps().name);
    std::printf("median ns of one call over %d interleaved rounds; (ours / reference)\n",
                options.rounds);
    std::mt19937 rng(1);
    const std::size_t longest = *std::max_element(options.lengths.begin(), options.lengths.end());
    for (bool narrowing : {true, false}) {
        for (const auto &map : Maps) {
            for (std::size_t offset : options.offsets) {
                for (std::size_t n : options.lengths)
                    Compare(map, narrowing, n, offset, false, options.rounds, rng);
                if (options.cold)
                    Compare(map, narrowing, longest, offset, true, options.rounds, rng);
            }
        }
    }
    std::printf("%d goal(s) missed\n", missed);
    return 0;
}
