/* How the smoke test calls into morvant.dll on each Windows target: through
 * an assembly thunk that checks what the target's calling convention asks of
 * the callee (convention_x86.c for 32-bit, convention_x64.c for 64-bit
 * Windows). A broken rule is a failed Check naming the export. */
#ifndef MORVANT_ABI_CONVENTION_H
#define MORVANT_ABI_CONVENTION_H

#include <stddef.h>
#include <stdint.h>

/* One argument: a stack slot or register of either target. */
typedef uint64_t Word;

#define W(x) ((Word)(uintptr_t)(x))
/* A 32-bit argument. On 64-bit Windows the upper half of its register or
 * slot is the caller's garbage, which the callee must ignore: poison there. */
#if defined(_WIN64)
#define I32(x) (((Word)0xA5A5A5A5u << 32) | (uint32_t)(x))
#else
#define I32(x) ((Word)(uint32_t)(x))
#endif

enum { CallerPops = 0, CalleePops = 1 };

/* The export's name on this target from its name in the 32-bit export table
 * (_JNU_ThrowByName@12): as it is there, or undecorated on 64-bit Windows. */
void ExportName(const char *decorated, char *out, size_t size);

/* The passes over every call: on 32-bit Windows the stack at the call is
 * aligned and misaligned by 4, 8 and 12 bytes (a JVM built by another
 * compiler keeps only 4-byte alignment), on 64-bit Windows aligned, as its
 * convention requires. Starting a pass names it in the failure lines
 * (checkContext) and checks its own set-up. */
int ConventionPasses(void);
void ConventionStartPass(int pass);

/* Calls fn with the count words of args; bit i of floatArgs marks args[i] as
 * a float's 32 bits (on 64-bit Windows passed in XMMi, on 32-bit Windows in
 * the same stack slot as an int). calleePops: the export removes its
 * arguments (32-bit standard call). Returns what fn left in its result
 * registers, EDX:EAX or RAX, where an 8-byte jvalue comes back. */
/* Where a stack walk from inside a callee of ConventionCall must pass: the
 * return address into the thunk; NULL where walks are not checked (32-bit
 * Windows walks frame-pointer chains, which optimised code leaves out). */
const void *ConventionReturnAddress(void);

uint64_t ConventionCall(const char *name, const void *fn, const Word *args, int count,
                        int calleePops, unsigned floatArgs);

#endif
