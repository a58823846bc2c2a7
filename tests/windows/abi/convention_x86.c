/* The calls of the smoke test on 32-bit Windows (convention.h): every
 * argument in a 4-byte stack slot, the stack pointer checked after the call,
 * the stack aligned or misaligned as the pass says. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "convention.h"

/* uint64_t CheckedCall(fn, args, count, calleePops, misalignment, &espError):
 * pushes the count 32-bit args (the first one last) so that the stack
 * pointer at the call is misalignment bytes (0, 4, 8 or 12) below a 16-byte
 * boundary, calls fn and stores in espError how far the stack pointer is off
 * from where the convention puts it. A JVM built by another compiler
 * guarantees only 4-byte alignment: code that spills vectors to an aligned
 * slot without realigning its frame crashes here. */
uint64_t CheckedCall(const void *fn, const uint32_t *args, int count, int calleePops,
                     uint32_t misalignment, int32_t *espError);
__asm__(
    ".text\n"
    ".globl _CheckedCall\n"
    "_CheckedCall:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 16(%ebp), %ecx\n"
    "  leal (,%ecx,4), %eax\n" /* argument bytes */
    "  movl %esp, %edx\n"
    "  subl $64, %edx\n"
    "  subl %eax, %edx\n"
    "  andl $-16, %edx\n"
    "  subl 24(%ebp), %edx\n" /* the stack pointer at the call */
    "  leal (%edx,%eax), %esp\n"
    "  movl 12(%ebp), %esi\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, %ebx\n"        /* at the call */
    "  leal (%ebx,%eax), %edi\n" /* past the arguments */
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  cmpl $0, 20(%ebp)\n"
    "  jz 3f\n"
    "  subl %edi, %ecx\n"
    "  jmp 4f\n"
    "3:\n"
    "  subl %ebx, %ecx\n"
    "4:\n"
    "  movl 28(%ebp), %esi\n"
    "  movl %ecx, (%esi)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

/* Returns the stack pointer as it was at its call: the test of the
 * misalignment itself. */
uint32_t StackAtCall(void);
__asm__(
    ".text\n"
    ".globl _StackAtCall\n"
    "_StackAtCall:\n"
    "  leal 4(%esp), %eax\n"
    "  xorl %edx, %edx\n"
    "  ret\n");

/* The stack misalignment of every call in the current pass. */
static uint32_t misalignment;

void ExportName(const char *decorated, char *out, size_t size) {
    snprintf(out, size, "%s", decorated);
}

int ConventionPasses(void) {
    return 4;
}

void ConventionStartPass(int pass) {
    static char name[32];
    int32_t espError = 0;
    misalignment = 4 * (uint32_t)pass;
    snprintf(name, sizeof name, "stack misaligned by %lu", (unsigned long)misalignment);
    checkContext = name;
    uint32_t atCall =
        (uint32_t)CheckedCall((const void *)StackAtCall, NULL, 0, 0, misalignment, &espError);
    Check((atCall + misalignment) % 16 == 0 && espError == 0,
          "the stack pointer at the call is %08lx", (unsigned long)atCall);
}

const void *ConventionReturnAddress(void) {
    return NULL;
}

uint64_t ConventionCall(const char *name, const void *fn, const Word *args, int count,
                        int calleePops, unsigned floatArgs) {
    uint32_t slots[16];
    int32_t espError = 0;
    (void)floatArgs; /* a float takes an int's slot */
    for (int i = 0; i < count; ++i) slots[i] = (uint32_t)args[i];
    uint64_t result = CheckedCall(fn, slots, count, calleePops, misalignment, &espError);
    Check(espError == 0, "%s: stack pointer off by %ld bytes after the call", name, (long)espError);
    return result;
}
