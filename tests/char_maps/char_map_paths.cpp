// Every vector path this processor runs against the scalar path, on the table
// of cases of the native path test; prints the path that the library chose
// here (on 64-bit ARM it must be NEON) and exits non-zero on a mismatch. On
// 32-bit x86 each path runs also with the stack pointer 4, 8 and 12 bytes off
// a 16-byte boundary, as a caller of the 32-bit Windows convention may leave
// it: a vector spill that assumes more alignment faults there.
#include <cstdio>
#include <string>

#include "char_maps.h"
#include "char_maps_cases.h"
#include "char_maps_paths.h"

namespace {

using namespace morvant::jnu;

int failures = 0;

void Report(const std::string &failure) {
    if (++failures <= 20) std::printf("FAIL: %s\n", failure.c_str());
}

void RunCases(void *path) {
    cases::EveryCase(*static_cast<const CharMapPath *>(path), Report);
}

#if defined(__i386__)
// Calls body(arg) with the stack pointer offset bytes below a 16-byte
// boundary at the call instruction (0: as the System V convention keeps it).
extern "C" void RunWithStackOffset(void (*body)(void *), void *arg,
                                   unsigned offset) __asm__("morvant_run_with_stack_offset");
__asm__(
    ".text\n"
    ".globl morvant_run_with_stack_offset\n"
    "morvant_run_with_stack_offset:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  andl $-16, %esp\n"
    "  subl 16(%ebp), %esp\n"
    "  subl $12, %esp\n"
    "  pushl 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  movl %ebp, %esp\n"
    "  popl %ebp\n"
    "  ret\n");
constexpr unsigned StackOffsets[] = {0, 4, 8, 12};
#endif

}  // namespace

int main() {
    std::printf("char map path of this processor: %s\n", ActiveCharMaps().name);
#if MORVANT_CHAR_MAPS_NEON
    if (NeonUsable() != (&ActiveCharMaps() == &NeonCharMaps))
        Report("the library maps in NEON where the processor lacks it, or not where it has it");
#endif
    const auto paths = cases::VectorPaths();
    if (paths.empty()) std::printf("no vector path to compare\n");
    for (const CharMapPath *path : paths) {
        void *arg = const_cast<CharMapPath *>(path);
#if defined(__i386__)
        for (unsigned offset : StackOffsets) {
            std::printf("%s against scalar, stack offset %u\n", path->name, offset);
            RunWithStackOffset(RunCases, arg, offset);
        }
#else
        std::printf("%s against scalar\n", path->name);
        RunCases(arg);
#endif
    }
    std::printf("%d mismatch(es)\n", failures);
    return failures == 0 ? 0 : 1;
}
