/* The calls of the smoke test on 64-bit Windows (convention.h): the first
 * four arguments in RCX, RDX, R8 and R9, or XMM0-XMM3 for a float, the rest
 * on the stack above 32 bytes of shadow space. Before each call every
 * callee-saved register (RBX, RBP, RDI, RSI, R12-R15, XMM6-XMM15) gets a
 * poison value that it must still hold afterwards, and the unused register
 * of each argument's pair another: a callee that reads an int from XMM3, or
 * a float from R9, gets poison. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "convention.h"

enum { StackArgs = 8, SavedGprs = 8, SavedXmms = 10 };

/* What CheckedCall loads before the call and stores after it. The offsets
 * are the assembly's. */
typedef struct CallFrame {
    uint64_t gpr[4]; /* RCX, RDX, R8, R9 */
    uint64_t xmm[4]; /* XMM0-XMM3, low 64 bits */
    uint64_t stack[StackArgs];
    uint64_t stackCount;
    uint64_t savedIn[SavedGprs]; /* RBX, RBP, RDI, RSI, R12-R15 */
    uint64_t savedOut[SavedGprs];
    uint8_t xmmIn[SavedXmms][16]; /* XMM6-XMM15 */
    uint8_t xmmOut[SavedXmms][16];
    uint64_t result; /* RAX */
} CallFrame;

_Static_assert(offsetof(CallFrame, xmm) == 32 && offsetof(CallFrame, stack) == 64 &&
                   offsetof(CallFrame, stackCount) == 128 && offsetof(CallFrame, savedIn) == 136 &&
                   offsetof(CallFrame, savedOut) == 200 && offsetof(CallFrame, xmmIn) == 264 &&
                   offsetof(CallFrame, xmmOut) == 424 && offsetof(CallFrame, result) == 584,
               "CallFrame as the assembly reads it");

/* void CheckedCall(fn, frame): the call of fn as frame describes it. Its own
 * callee-saved registers go to its frame, described by unwind codes, so that
 * a stack walk from inside the callee passes through it to its caller;
 * CheckedCallReturn is its return address, where such a walk must arrive. */
void CheckedCall(const void *fn, CallFrame *frame);
extern const char CheckedCallReturn[];
__asm__(
    ".text\n"
    ".globl CheckedCall\n"
    ".globl CheckedCallReturn\n"
    ".def CheckedCall; .scl 2; .type 32; .endef\n"
    ".seh_proc CheckedCall\n"
    "CheckedCall:\n"
    "  pushq %rbp\n  .seh_pushreg %rbp\n"
    "  pushq %rbx\n  .seh_pushreg %rbx\n"
    "  pushq %rdi\n  .seh_pushreg %rdi\n"
    "  pushq %rsi\n  .seh_pushreg %rsi\n"
    "  pushq %r12\n  .seh_pushreg %r12\n"
    "  pushq %r13\n  .seh_pushreg %r13\n"
    "  pushq %r14\n  .seh_pushreg %r14\n"
    "  pushq %r15\n  .seh_pushreg %r15\n"
    /* 32 shadow, 64 stack arguments, 160 XMM6-XMM15, 8 the frame pointer */
    "  subq $264, %rsp\n  .seh_stackalloc 264\n"
    "  movaps %xmm6, 96(%rsp)\n  .seh_savexmm %xmm6, 96\n"
    "  movaps %xmm7, 112(%rsp)\n  .seh_savexmm %xmm7, 112\n"
    "  movaps %xmm8, 128(%rsp)\n  .seh_savexmm %xmm8, 128\n"
    "  movaps %xmm9, 144(%rsp)\n  .seh_savexmm %xmm9, 144\n"
    "  movaps %xmm10, 160(%rsp)\n  .seh_savexmm %xmm10, 160\n"
    "  movaps %xmm11, 176(%rsp)\n  .seh_savexmm %xmm11, 176\n"
    "  movaps %xmm12, 192(%rsp)\n  .seh_savexmm %xmm12, 192\n"
    "  movaps %xmm13, 208(%rsp)\n  .seh_savexmm %xmm13, 208\n"
    "  movaps %xmm14, 224(%rsp)\n  .seh_savexmm %xmm14, 224\n"
    "  movaps %xmm15, 240(%rsp)\n  .seh_savexmm %xmm15, 240\n"
    "  .seh_endprologue\n"
    "  movq %rdx, 256(%rsp)\n"
    "  movq %rcx, %r11\n"
    "  movq %rdx, %rax\n"
    "  movq 128(%rax), %rcx\n"
    "  xorl %edx, %edx\n"
    "1:\n"
    "  cmpq %rcx, %rdx\n"
    "  jae 2f\n"
    "  movq 64(%rax,%rdx,8), %r8\n"
    "  movq %r8, 32(%rsp,%rdx,8)\n"
    "  incq %rdx\n"
    "  jmp 1b\n"
    "2:\n"
    "  movdqu 264(%rax), %xmm6\n"
    "  movdqu 280(%rax), %xmm7\n"
    "  movdqu 296(%rax), %xmm8\n"
    "  movdqu 312(%rax), %xmm9\n"
    "  movdqu 328(%rax), %xmm10\n"
    "  movdqu 344(%rax), %xmm11\n"
    "  movdqu 360(%rax), %xmm12\n"
    "  movdqu 376(%rax), %xmm13\n"
    "  movdqu 392(%rax), %xmm14\n"
    "  movdqu 408(%rax), %xmm15\n"
    "  movq 136(%rax), %rbx\n"
    "  movq 144(%rax), %rbp\n"
    "  movq 152(%rax), %rdi\n"
    "  movq 160(%rax), %rsi\n"
    "  movq 168(%rax), %r12\n"
    "  movq 176(%rax), %r13\n"
    "  movq 184(%rax), %r14\n"
    "  movq 192(%rax), %r15\n"
    "  movq 32(%rax), %xmm0\n"
    "  movq 40(%rax), %xmm1\n"
    "  movq 48(%rax), %xmm2\n"
    "  movq 56(%rax), %xmm3\n"
    "  movq 0(%rax), %rcx\n"
    "  movq 8(%rax), %rdx\n"
    "  movq 16(%rax), %r8\n"
    "  movq 24(%rax), %r9\n"
    "  call *%r11\n"
    "CheckedCallReturn:\n"
    "  movq 256(%rsp), %r11\n"
    "  movq %rax, 584(%r11)\n"
    "  movq %rbx, 200(%r11)\n"
    "  movq %rbp, 208(%r11)\n"
    "  movq %rdi, 216(%r11)\n"
    "  movq %rsi, 224(%r11)\n"
    "  movq %r12, 232(%r11)\n"
    "  movq %r13, 240(%r11)\n"
    "  movq %r14, 248(%r11)\n"
    "  movq %r15, 256(%r11)\n"
    "  movdqu %xmm6, 424(%r11)\n"
    "  movdqu %xmm7, 440(%r11)\n"
    "  movdqu %xmm8, 456(%r11)\n"
    "  movdqu %xmm9, 472(%r11)\n"
    "  movdqu %xmm10, 488(%r11)\n"
    "  movdqu %xmm11, 504(%r11)\n"
    "  movdqu %xmm12, 520(%r11)\n"
    "  movdqu %xmm13, 536(%r11)\n"
    "  movdqu %xmm14, 552(%r11)\n"
    "  movdqu %xmm15, 568(%r11)\n"
    "  movaps 96(%rsp), %xmm6\n"
    "  movaps 112(%rsp), %xmm7\n"
    "  movaps 128(%rsp), %xmm8\n"
    "  movaps 144(%rsp), %xmm9\n"
    "  movaps 160(%rsp), %xmm10\n"
    "  movaps 176(%rsp), %xmm11\n"
    "  movaps 192(%rsp), %xmm12\n"
    "  movaps 208(%rsp), %xmm13\n"
    "  movaps 224(%rsp), %xmm14\n"
    "  movaps 240(%rsp), %xmm15\n"
    "  addq $264, %rsp\n"
    "  popq %r15\n"
    "  popq %r14\n"
    "  popq %r13\n"
    "  popq %r12\n"
    "  popq %rsi\n"
    "  popq %rdi\n"
    "  popq %rbx\n"
    "  popq %rbp\n"
    "  ret\n"
    ".seh_endproc\n");

static const char *const savedNames[SavedGprs] = {"RBX", "RBP", "RDI", "RSI",
                                                  "R12", "R13", "R14", "R15"};

void ExportName(const char *decorated, char *out, size_t size) {
    const char *at = strrchr(decorated, '@');
    if (decorated[0] == '_' && at != NULL) {
        snprintf(out, size, "%.*s", (int)(at - decorated - 1), decorated + 1);
    } else {
        snprintf(out, size, "%s", decorated);
    }
}

int ConventionPasses(void) {
    return 1;
}

void ConventionStartPass(int pass) {
    (void)pass;
    checkContext = NULL;
}

const void *ConventionReturnAddress(void) {
    return CheckedCallReturn;
}

uint64_t ConventionCall(const char *name, const void *fn, const Word *args, int count,
                        int calleePops, unsigned floatArgs) {
    CallFrame frame;
    (void)calleePops; /* the caller removes the arguments */
    memset(&frame, 0, sizeof frame);
    for (int i = 0; i < 4; ++i) {
        const int isFloat = (floatArgs >> i & 1) != 0;
        const Word value = i < count ? args[i] : 0;
        frame.gpr[i] = isFloat || i >= count ? 0x6E6F744772500000u + (uint64_t)i : value;
        frame.xmm[i] = !isFloat || i >= count ? 0x6E6F74586D6D0000u + (uint64_t)i : value;
    }
    if (count - 4 > StackArgs) {
        printf("FAIL: %s: more arguments than the test passes\n", name);
        return 0;
    }
    for (int i = 4; i < count; ++i) frame.stack[i - 4] = args[i];
    frame.stackCount = count > 4 ? (uint64_t)(count - 4) : 0;
    for (int i = 0; i < SavedGprs; ++i) frame.savedIn[i] = 0x5AFE5AFE00000000u + 0x1111u * i;
    for (int i = 0; i < SavedXmms; ++i) memset(frame.xmmIn[i], 0xC0 + i, sizeof frame.xmmIn[i]);

    CheckedCall(fn, &frame);

    for (int i = 0; i < SavedGprs; ++i) {
        Check(frame.savedOut[i] == frame.savedIn[i], "%s: %s not preserved", name, savedNames[i]);
    }
    for (int i = 0; i < SavedXmms; ++i) {
        Check(memcmp(frame.xmmOut[i], frame.xmmIn[i], sizeof frame.xmmIn[i]) == 0,
              "%s: XMM%d not preserved", name, 6 + i);
    }
    return frame.result;
}
