/*
 * A library with an exported symbol in each of its segments (code, read-only
 * data, data, zeroed data) and an indirect function (an ordinary one where the
 * target has no indirect functions: MIPS), linked against the
 * recording engine, whose exports dlsym on this library's handle finds as
 * well: the platform layer must answer the code and the indirect function,
 * and none of the data or of the dependency's exports.
 */
#define OWN __attribute__((visibility("default")))

OWN int OwnFunction(int x) {
    return x + 1;
}
OWN const char OwnConstant[] = "read-only";
OWN int OwnData = 42;
OWN char OwnZeroed[1 << 16];

#if defined(__mips__)
OWN int OwnIndirect(int x) {
    return x + 2;
}
#else
static int IndirectTarget(int x) {
    return x + 2;
}
static int (*ResolveOwnIndirect(void))(int) {
    return IndirectTarget;
}
OWN int OwnIndirect(int) __attribute__((ifunc("ResolveOwnIndirect")));
#endif

const char *RecLog(void);
OWN int UsesDependency(void) {
    return RecLog() != 0;
}
