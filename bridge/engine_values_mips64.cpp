// The exports of VLC_VolumeSet and VLC_PositionSet on MIPS n64, which passes
// each of the first eight arguments by its position: the value, the fourth,
// in $a3 when the Java side declares it int and in $f15 when it declares it
// float. The native's body (engine_values.cpp) names both, as a fourth int
// ($a3) and a fifth float ($f16): each export is a stub that copies $f15 to
// $f16 and jumps to the body, which returns to the caller. The body's address
// comes from the GOT, reached from the stub's own address in $t9 (every call
// of a global function is made through $t9) without touching $gp, which the
// caller keeps.
#include "value_stubs.h"

#if defined(MORVANT_VALUE_STUBS) && defined(__mips64)
#define MORVANT_STRING(x) #x
#define MORVANT_SYMBOL(x) MORVANT_STRING(x)
#define MORVANT_STUB_NAME(Name) MORVANT_SYMBOL(MORVANT_NATIVE(Name))
#define MORVANT_VALUE_STUB(Name) \
    ".globl " MORVANT_STUB_NAME(Name) "\n"                                        \
    ".type " MORVANT_STUB_NAME(Name) ", @function\n"                              \
    ".ent " MORVANT_STUB_NAME(Name) "\n"                                          \
    MORVANT_STUB_NAME(Name) ":\n"                                                 \
    "  .cfi_startproc\n"                                                          \
    "  lui $12, %hi(%neg(%gp_rel(" MORVANT_STUB_NAME(Name) ")))\n"                \
    "  daddu $12, $12, $25\n"                                                     \
    "  daddiu $12, $12, %lo(%neg(%gp_rel(" MORVANT_STUB_NAME(Name) ")))\n"        \
    "  ld $25, %got_disp(" MORVANT_SYMBOL(MORVANT_VALUE_BODY(Name)) ")($12)\n"    \
    "  jr $25\n"                                                                  \
    "  mov.s $f16, $f15\n"                                                        \
    "  .cfi_endproc\n"                                                            \
    ".end " MORVANT_STUB_NAME(Name) "\n"                                          \
    ".size " MORVANT_STUB_NAME(Name) ", .-" MORVANT_STUB_NAME(Name) "\n"

// noreorder: the copy sits in the jump's delay slot, as written.
__asm__(".text\n.set push\n.set noreorder\n.set nomacro\n" MORVANT_VALUE_STUB(VolumeSet)
            MORVANT_VALUE_STUB(PositionSet) ".set pop\n");
#endif
