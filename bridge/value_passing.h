// Where the value of VLC_VolumeSet and VLC_PositionSet arrives when the Java
// side declares it int and when it declares it float, on the processor and
// calling convention built for; read by the natives (engine_values.cpp) and
// told to the tests. Each case is checked in its compiler's code for
// int f(void *, void *, int, float) against int f(void *, void *, int, int).
#ifndef MORVANT_BRIDGE_VALUE_PASSING_H
#define MORVANT_BRIDGE_VALUE_PASSING_H

#include "value_stubs.h"

namespace morvant::bridge {

enum class ValuePassing {
    SameSlot,      // the same register or stack slot: read as an int, whatever the declaration
    TwoRegisters,  // an int register or a float register: the parameter list names both
    Unreadable,    // a float would arrive where no parameter list reaches it
};

// Two registers, named by the parameter lists (jint, jfloat): x86-64 System V
// (R8D / XMM0), AArch64 (W3 / S0), s390x (R5 / F0), 64-bit POWER ELFv2
// (R6 / F1, which holds a float in double format: the jfloat parameter
// converts it back exactly), 32-bit ARM hard-float (R3 / S0), RISC-V with
// float registers (A3 / FA0). By stubs (value_stubs.h), where the float
// takes the int's position in the float registers: 64-bit Windows (R9 /
// XMM3), MIPS n64 ($a3 / $f15).
// The same slot: 32-bit x86 (the stack), 32-bit ARM soft-float and MIPS o32
// (R3, $a3: the first argument is not a float, so every one goes in the
// integer registers), RISC-V soft-float (A3).
#if ((defined(__x86_64__) || defined(__aarch64__)) && !defined(_WIN32)) || defined(__s390x__) || \
    (defined(__powerpc64__) && defined(_CALL_ELF) && _CALL_ELF == 2 && !defined(_SOFT_FLOAT)) || \
    (defined(__arm__) && defined(__ARM_PCS_VFP)) ||                                              \
    (defined(__riscv) && !defined(__riscv_float_abi_soft)) || defined(MORVANT_VALUE_STUBS)
#define MORVANT_VALUE_PARAMETERS jint intValue, jfloat floatValue
#define MORVANT_FLOAT_VALUE floatValue
constexpr ValuePassing Passing = ValuePassing::TwoRegisters;
#else
#define MORVANT_VALUE_PARAMETERS jint intValue
#define MORVANT_FLOAT_VALUE 0.0f
#if defined(__i386__) || defined(_M_IX86) || (defined(__arm__) && !defined(__ARM_PCS_VFP)) || \
    (defined(__mips__) && _MIPS_SIM == _ABIO32) ||                                            \
    (defined(__riscv) && defined(__riscv_float_abi_soft))
constexpr ValuePassing Passing = ValuePassing::SameSlot;
#else
constexpr ValuePassing Passing = ValuePassing::Unreadable;
#endif
#endif

}  // namespace morvant::bridge

#endif
