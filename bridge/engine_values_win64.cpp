// The exports of VLC_VolumeSet and VLC_PositionSet on 64-bit Windows. The
// Microsoft x64 convention passes the value, the fourth argument, in R9 when
// the Java side declares it int and in XMM3 when it declares it float, and no
// C parameter list names both. Each export is a stub that leaves the first
// four arguments where they are, stores XMM3's low 32 bits as a fifth (a
// float in its stack slot) and calls the native's body (engine_values.cpp),
// which finds out which of the two the declaration filled. Unwind codes
// describe the stub's frame: a stack walk from the engine (a debugger, a
// crash report, the JVM's own) passes through it to the JVM.
#include "value_stubs.h"

#if defined(MORVANT_VALUE_STUBS) && defined(_WIN64)
#define MORVANT_STRING(x) #x
#define MORVANT_SYMBOL(x) MORVANT_STRING(x)
// 40 bytes: the body's 32 bytes of shadow space and the fifth argument's
// slot, which also put the stack back on a 16-byte boundary at the call.
#define MORVANT_STUB_NAME(Name) MORVANT_SYMBOL(MORVANT_NATIVE(Name))
#define MORVANT_VALUE_STUB(Name) \
    ".globl " MORVANT_STUB_NAME(Name) "\n"                         \
    ".def " MORVANT_STUB_NAME(Name) "; .scl 2; .type 32; .endef\n" \
    ".seh_proc " MORVANT_STUB_NAME(Name) "\n"                      \
    MORVANT_STUB_NAME(Name) ":\n"                                  \
    "  subq $40, %rsp\n"                                          \
    "  .seh_stackalloc 40\n"                                      \
    "  .seh_endprologue\n"                                        \
    "  movss %xmm3, 32(%rsp)\n"                                   \
    "  call " MORVANT_SYMBOL(MORVANT_VALUE_BODY(Name)) "\n"       \
    "  addq $40, %rsp\n"                                          \
    "  ret\n"                                                     \
    ".seh_endproc\n"

__asm__(".text\n" MORVANT_VALUE_STUB(VolumeSet) MORVANT_VALUE_STUB(PositionSet));
#endif
