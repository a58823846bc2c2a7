// The char-map kernels without a JVM, each against the floor loop of its
// instruction set (the same bytes read and written, nothing mapped), the
// kernels as they stood before the memory-limit work (ref-*), the scalar
// path and, for windows-1252 and ASCII, the Latin-1 kernel on the same input:
// medians of samples interleaved at random in one process, printed as ratios
// with the goals they are held to.
//
//   kernel_bench [--lengths=N,...] [--offsets=N,...] [--cold] [--rounds=N] [--sweep=N]
//
// --offsets moves the input that many bytes off a 64-byte boundary (Java
// arrays start 8 bytes past one); --cold also times the longest length with
// every buffer flushed from the caches before each call; --sweep=N compares
// the chosen path with its reference at every length from 1 to N. Every
// kernel's bytes are first checked against the scalar path's on each input:
// exit status 1 when one differs (the suite runs it so on every processor).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "char_maps.h"
#include "char_maps_paths.h"
#include "kernel_floor.h"
#include "reference.h"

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
    std::size_t sweep = 0;
};

std::vector<std::size_t> ParseList(const char *text) {
    std::vector<std::size_t> out;
    for (char *end = nullptr;; text = end + 1) {
        out.push_back(std::strtoul(text, &end, 10));
        if (*end != ',') break;
    }
    return out;
}

// 64-byte aligned storage, offset bytes in.
struct Buffer {
    std::vector<unsigned char> storage;
    unsigned char *data;
    Buffer(std::size_t bytes, std::size_t offset) : storage(bytes + offset + 128) {
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        data = storage.data() + ((64 - address % 64) % 64) + offset;
    }
};

// The inputs: text every map holds (ASCII letters), text Latin-1 and
// windows-1252 map to themselves (an accented letter every eighth unit), and
// text with a unit the maps cannot hold, or a byte they do not map to itself,
// every eighth.
enum Text { Ascii, Accented, Unmappable };
constexpr const char *TextNames[] = {"ascii", "accent", "1in8"};

struct Input {
    std::size_t n;
    Buffer units, bytes, narrowOut, wideOut;
    Input(std::size_t n, std::size_t offset, Text text)
        : n(n), units(2 * n, offset), bytes(n, offset), narrowOut(n, 0), wideOut(2 * n, 0) {
        auto *u = reinterpret_cast<jchar *>(units.data);
        for (std::size_t i = 0; i < n; ++i) {
            const bool eighth = i % 8 == 7;
            u[i] = static_cast<jchar>('a' + i % 26);
            bytes.data[i] = static_cast<unsigned char>(u[i]);
            if (eighth && text == Accented) u[i] = bytes.data[i] = 0xE9;
            if (eighth && text == Unmappable) {
                u[i] = 0x4E00;
                bytes.data[i] = 0x80;
            }
        }
    }
};

// One kernel of a comparison.
struct Variant {
    std::string map, path;
    NarrowFn narrow = nullptr;
    WidenFn widen = nullptr;
    std::vector<double> samples;
    double median = 0;
};

void Flush(const void *p, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 64) FlushLine(static_cast<const char *>(p) + i);
}

// ns of one call: repeated until about `units` units are converted, after one
// call that brings the buffers into the caches; or one call with them flushed.
double Sample(const Variant &v, const Input &in, bool cold, std::size_t units) {
    const std::size_t repeats = cold ? 1 : std::max<std::size_t>(1, units / (in.n + 16));
    auto call = [&] {
        if (v.narrow != nullptr) {
            v.narrow(reinterpret_cast<const jchar *>(in.units.data), in.n,
                     reinterpret_cast<char *>(in.narrowOut.data));
        } else {
            v.widen(reinterpret_cast<const char *>(in.bytes.data), in.n,
                    reinterpret_cast<jchar *>(in.wideOut.data));
        }
    };
    if (cold) {
        Flush(in.units.data, 2 * in.n);
        Flush(in.bytes.data, in.n);
        Flush(in.narrowOut.data, in.n);
        Flush(in.wideOut.data, 2 * in.n);
        FlushFence();
    } else {
        call();
    }
    const auto start = Clock::now();
    for (std::size_t r = 0; r < repeats; ++r) call();
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    return took.count() / static_cast<double>(repeats);
}

// Times every variant in rounds of a fresh random order; stores the medians.
void Measure(std::vector<Variant> &variants, const Input &in, bool cold, int rounds,
             std::size_t units, std::mt19937 &rng) {
    std::vector<std::size_t> order(variants.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int r = 0; r < rounds; ++r) {
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t i : order)
            variants[i].samples.push_back(Sample(variants[i], in, cold, units));
    }
    for (auto &v : variants) {
        std::sort(v.samples.begin(), v.samples.end());
        v.median = v.samples[v.samples.size() / 2];
    }
}

struct MapInfo {
    const char *name;
    NarrowFn CharMapPath::*narrow;
    WidenFn CharMapPath::*widen;
};
constexpr MapInfo Maps[] = {
    {"latin1", &CharMapPath::narrowLatin1, &CharMapPath::widenLatin1},
    {"ascii", &CharMapPath::narrowAscii, &CharMapPath::widenAscii},
    {"cp1252", &CharMapPath::narrowWindows1252, &CharMapPath::widenWindows1252},
};

// A vector path, its reference, the reference's copy and the floor loop of its
// instruction set.
struct PathInfo {
    const CharMapPath *path;
    const CharMapPath *reference;
    const CharMapPath *copy;
    NarrowFn narrowFloor;
    WidenFn widenFloor;
};

// The vector paths that this processor runs; on ARM without a reference or a
// floor of their own (their rows hold the scalar path's ratio alone).
std::vector<PathInfo> Paths() {
    std::vector<PathInfo> paths;
#if MORVANT_CHAR_MAPS_NEON
    if (jnu::NeonUsable())
        paths.push_back({&jnu::NeonCharMaps, nullptr, nullptr, nullptr, nullptr});
#endif
#if MORVANT_CHAR_MAPS_X86
    if (jnu::Sse2Usable()) {
        paths.push_back({&jnu::Sse2CharMaps, &jnu::reference::Sse2CharMaps,
                         &jnu::reference_copy::Sse2CharMaps, NarrowFloorSse2, WidenFloorSse2});
    }
    if (jnu::Avx2Usable()) {
        paths.push_back({&jnu::Avx2CharMaps, &jnu::reference::Avx2CharMaps,
                         &jnu::reference_copy::Avx2CharMaps, NarrowFloorAvx2, WidenFloorAvx2});
    }
#endif
    return paths;
}

void Add(std::vector<Variant> &variants, const std::string &map, const std::string &path,
         bool narrowing, NarrowFn narrow, WidenFn widen) {
    Variant v;
    v.map = map;
    v.path = path;
    if (narrowing) {
        v.narrow = narrow;
    } else {
        v.widen = widen;
    }
    variants.push_back(std::move(v));
}

double MedianOf(const std::vector<Variant> &variants, const std::string &map,
                const std::string &path) {
    for (const auto &v : variants) {
        if (v.map == map && v.path == path) return v.median;
    }
    return 0;
}

int missed = 0;
int wrong = 0;

// Every kernel of a comparison gives the scalar path's bytes on its input: the
// bench is also the kernels' correctness run on processors that only emulate
// (its figures there mean nothing).
void CheckAgainstScalar(const std::vector<Variant> &variants, const Input &in) {
    for (const auto &v : variants) {
        const MapInfo *map = nullptr;
        for (const auto &m : Maps) {
            if (v.map == m.name) map = &m;
        }
        if (map == nullptr) continue;  // a floor loop maps nothing
        if (v.narrow != nullptr) {
            std::vector<char> ours(in.n + 1), scalar(in.n + 1);
            const auto *units = reinterpret_cast<const jchar *>(in.units.data);
            v.narrow(units, in.n, ours.data());
            (jnu::ScalarCharMaps.*map->narrow)(units, in.n, scalar.data());
            if (ours == scalar) continue;
        } else {
            std::vector<jchar> ours(in.n + 1), scalar(in.n + 1);
            const auto *bytes = reinterpret_cast<const char *>(in.bytes.data);
            v.widen(bytes, in.n, ours.data());
            (jnu::ScalarCharMaps.*map->widen)(bytes, in.n, scalar.data());
            if (ours == scalar) continue;
        }
        ++wrong;
        std::printf("WRONG: %s %s %s of %zu units differs from the scalar path\n",
                    v.narrow != nullptr ? "narrow" : "widen", v.map.c_str(), v.path.c_str(), in.n);
    }
}

// Prints "name ns (ratio)" and, when limit is set, whether the ratio is in it.
void Ratio(const char *name, double ours, double reference, double limit, std::string &goals) {
    if (reference <= 0) return;
    std::printf("  %s %.1f (%.3f)", name, reference, ours / reference);
    if (limit <= 0) return;
    const bool met = ours / reference <= limit;
    missed += !met;
    char text[64];
    std::snprintf(text, sizeof text, "  %s<=%.2f %s", name, limit, met ? "met" : "MISSED");
    goals += text;
}

// The maps that map every unit of a text to itself; with the unmappable text,
// every map (held to its reference only).
bool MapsWhole(const MapInfo &map, Text text) {
    return text != Accented || std::strcmp(map.name, "ascii") != 0;
}

void Compare(bool narrowing, std::size_t n, std::size_t offset, bool cold, Text text, int rounds,
             std::mt19937 &rng) {
    const Input in(n, offset, text);
    const auto paths = Paths();
    const std::string chosen = jnu::ActiveCharMaps().name;
    std::vector<Variant> variants;
    for (const auto &map : Maps) {
        if (!MapsWhole(map, text)) continue;
        Add(variants, map.name, "scalar", narrowing, jnu::ScalarCharMaps.*map.narrow,
            jnu::ScalarCharMaps.*map.widen);
        for (const auto &p : paths) {
            Add(variants, map.name, p.path->name, narrowing, p.path->*map.narrow,
                p.path->*map.widen);
            if (p.reference != nullptr)
                Add(variants, map.name, p.reference->name, narrowing, p.reference->*map.narrow,
                    p.reference->*map.widen);
        }
    }
    for (const auto &p : paths) {
        if (p.narrowFloor != nullptr)
            Add(variants, "", std::string("floor-") + p.path->name, narrowing, p.narrowFloor,
                p.widenFloor);
    }
    CheckAgainstScalar(variants, in);
    Measure(variants, in, cold, rounds, std::size_t{1} << 22, rng);

    const bool mappable = text != Unmappable;
    for (const auto &map : Maps) {
        if (!MapsWhole(map, text)) continue;
        if (paths.empty()) {  // a processor with the scalar path alone
            std::printf("%-6s %-6s %7zu +%-2zu %-4s %-6s scalar %10.1f\n",
                        narrowing ? "narrow" : "widen", map.name, n, offset, cold ? "cold" : "hot",
                        TextNames[text], MedianOf(variants, map.name, "scalar"));
        }
        for (const auto &p : paths) {
            const bool held = p.path->name == chosen;
            const double ours = MedianOf(variants, map.name, p.path->name);
            std::string goals;
            std::printf("%-6s %-6s %7zu +%-2zu %-4s %-6s %-4s %10.1f",
                        narrowing ? "narrow" : "widen", map.name, n, offset, cold ? "cold" : "hot",
                        TextNames[text], p.path->name, ours);
#if defined(__i386__)
            // The 32-bit DLL: 8 times the scalar loop's speed, within 1.5 times the floor.
            const bool inGoal = held && n == (1 << 20) && mappable;
            const double scalarLimit = inGoal ? 1.0 / 8 : 0, floorLimit = inGoal ? 1.5 : 0;
            const double referenceLimit = 0, latin1Limit = 0;
#else
            const bool large = n >= 4096 && n <= (1 << 20);
            const double scalarLimit = 0;
            const double floorLimit = held && large && mappable ? 1.05 : 0;
            const double referenceLimit = held && !mappable && !cold ? 1.3 : 0;
            const bool checked = std::strcmp(map.name, "latin1") != 0;
            const double latin1Limit = held && mappable && checked && !cold ? 1.05 : 0;
#endif
            Ratio("floor", ours, MedianOf(variants, "", std::string("floor-") + p.path->name),
                  floorLimit, goals);
            if (p.reference != nullptr)
                Ratio("ref", ours, MedianOf(variants, map.name, p.reference->name), referenceLimit,
                      goals);
            Ratio("scalar", ours, MedianOf(variants, map.name, "scalar"), scalarLimit, goals);
            if (std::strcmp(map.name, "latin1") != 0)
                Ratio("latin1", ours, MedianOf(variants, "latin1", p.path->name), latin1Limit,
                      goals);
            std::printf("%s\n", goals.c_str());
        }
    }
}

// The worst ratio over the lengths of a sweep, and the lengths over 1.03.
struct Worst {
    double ratio = 0;
    std::size_t at = 0;
    std::string over;
    void Add(std::size_t n, double r) {
        if (r > ratio) {
            ratio = r;
            at = n;
        }
        if (r > 1.03) over += " " + std::to_string(n);
    }
};

// The chosen path against its reference at every length from 1 to longest:
// the worst ratio of each kernel, and the lengths more than 3 % slower. The
// reference's copy, the same instructions at other addresses, is timed
// beside them: its ratio to the reference is what this machine resolves.
void Sweep(std::size_t longest, int rounds, std::mt19937 &rng) {
    const auto paths = Paths();
    const PathInfo *chosen = nullptr;
    for (const auto &p : paths) {
        if (p.path == &jnu::ActiveCharMaps()) chosen = &p;
    }
    if (chosen == nullptr || chosen->reference == nullptr) return;
    std::printf("lengths 1-%zu: %s against %s, worst ratio; lengths over 1.03; the same for %s\n",
                longest, chosen->path->name, chosen->reference->name, chosen->copy->name);
    for (bool narrowing : {true, false}) {
        for (const auto &map : Maps) {
            const Text text = std::strcmp(map.name, "ascii") == 0 ? Ascii : Accented;
            Worst ours, copy;
            for (std::size_t n = 1; n <= longest; ++n) {
                const Input in(n, 8, text);
                std::vector<Variant> variants;
                for (const CharMapPath *p : {chosen->path, chosen->reference, chosen->copy})
                    Add(variants, map.name, p->name, narrowing, p->*map.narrow, p->*map.widen);
                Measure(variants, in, false, rounds, std::size_t{1} << 17, rng);
                ours.Add(n, variants[0].median / variants[1].median);
                copy.Add(n, variants[2].median / variants[1].median);
            }
            const bool met = ours.ratio <= 1.03;
            missed += !met;
            std::printf("%-6s %-6s worst %.3f at %zu  ref<=1.03 %s;%s\n",
                        narrowing ? "narrow" : "widen", map.name, ours.ratio, ours.at,
                        met ? "met" : "MISSED", ours.over.empty() ? " none" : ours.over.c_str());
            std::printf("%-6s %-6s copy: worst %.3f at %zu;%s\n", narrowing ? "narrow" : "widen",
                        map.name, copy.ratio, copy.at,
                        copy.over.empty() ? " none" : copy.over.c_str());
        }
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
        } else if (arg.rfind("--sweep=", 0) == 0) {
            options.sweep = std::strtoul(argv[i] + 8, nullptr, 10);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--lengths=N,...] [--offsets=N,...] [--cold] [--rounds=N] "
                         "[--sweep=N]\n",
                         argv[0]);
            return 2;
        }
    }
    std::printf("CPU: %s; path chosen: %s\n", CpuModel().c_str(),
                morvant::jnu::ActiveCharMaps().name);
    std::printf(
        "median ns of one call over %d interleaved rounds; each reference: its ns "
        "(ours / reference)\n",
        options.rounds);
    std::mt19937 rng(1);
    const std::size_t longest = *std::max_element(options.lengths.begin(), options.lengths.end());
    for (bool narrowing : {true, false}) {
        for (Text text : {Ascii, Accented, Unmappable}) {
            for (std::size_t offset : options.offsets) {
                for (std::size_t n : options.lengths)
                    Compare(narrowing, n, offset, false, text, options.rounds, rng);
                if (options.cold && text != Unmappable)
                    Compare(narrowing, longest, offset, true, text, options.rounds, rng);
            }
        }
    }
    if (options.sweep > 0) Sweep(options.sweep, options.rounds, rng);
    std::printf("%d goal(s) missed\n", missed);
    if (wrong > 0) std::printf("%d kernel(s) gave other bytes than the scalar path\n", wrong);
    return wrong > 0 ? 1 : 0;
}
