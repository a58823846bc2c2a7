// Runs the fuzz target where libFuzzer is not available (cross builds: Debian
// ships its runtime for x86 only): every input file under the directories
// given, then a fixed number of inputs from a seeded generator, each a seed
// or a random one, with bytes of the ranges the mappings treat apart.
//   fuzz_char_maps_replay [-runs=N] DIR...
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;

// A little-endian UTF-16 unit, which the target also reads as two bytes:
// mostly text below U+0100, where a block's fast test decides.
std::uint16_t RandomUnit(std::mt19937 &rng) {
    static constexpr std::uint16_t Extras[] = {0x20AC, 0x0152, 0x2122, 0x0178, 0x0100, 0xFFFD};
    switch (rng() % 8) {
        case 0:
            return static_cast<std::uint16_t>(rng());
        case 1:
            return Extras[rng() % std::size(Extras)];
        case 2:
            return static_cast<std::uint16_t>(0x80 + rng() % 0x80);
        default:
            return static_cast<std::uint16_t>(0x20 + rng() % 0x5F);
    }
}

// A seed with a few units changed, or new ones, up to 4096 bytes (most short);
// the first byte picks the encoding. The long seeds (for a loop that starts
// again at an aligned unit after 8192 units, which only x86 has) are cut: each
// runs once in full, and the 16-unit NEON blocks repeat long before 4096 bytes.
Input NextInput(std::mt19937 &rng, const std::vector<Input> &seeds) {
    Input input;
    if (!seeds.empty() && rng() % 2 == 0) {
        input = seeds[rng() % seeds.size()];
        if (input.size() > 4097) input.resize(4097);
    } else {
        input.resize(rng() % 4 == 0 ? rng() % 4097 : rng() % 300);
    }
    const bool fresh = input.empty() || rng() % 2 == 0;
    for (int k = fresh ? static_cast<int>(input.size()) : rng() % 8; k > 0 && input.size() > 2;
         --k) {
        const std::size_t at = 1 + 2 * (rng() % ((input.size() - 1) / 2));
        const std::uint16_t unit = RandomUnit(rng);
        input[at] = static_cast<std::uint8_t>(unit);
        input[at + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    if (!input.empty() && fresh) input[0] = static_cast<std::uint8_t>(rng());
    return input;
}

}  // namespace

int main(int argc, char **argv) {
    long runs = 0;
    std::vector<Input> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) {
            runs = std::atol(argv[i] + 6);
            continue;
        }
        for (const auto &entry : std::filesystem::directory_iterator(arg)) {
            std::ifstream file(entry.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>());
        }
    }
    for (const Input &seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
    std::mt19937 rng(1);
    for (long run = 0; run < runs; ++run) {
        const Input input = NextInput(rng, seeds);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // The target aborts on the first wrong output.
    std::printf("%zu seeds and %ld generated inputs mapped as the tables say\n", seeds.size(),
                runs);
    return 0;
}
