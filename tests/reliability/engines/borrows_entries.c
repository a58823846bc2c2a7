/*
 * An engine with no entry point of its own, linked against the recording
 * engine, which exports them all: a lookup that searched the engine's
 * dependencies would reach the recording engine's. The reference keeps the
 * dependency in the link.
 */
const char *RecLog(void);

__attribute__((visibility("default"))) int BorrowedLog(void) {
    return RecLog() != 0;
}
