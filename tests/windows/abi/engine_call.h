/* The record that the smoke test's engine keeps of its last call, shared by
 * the engine DLL and the test program that reads it: the arguments (ints
 * zero-extended, pointers whole) and, on 64-bit Windows, the return addresses
 * of a stack walk from inside the entry point. */
#ifndef MORVANT_ABI_ENGINE_CALL_H
#define MORVANT_ABI_ENGINE_CALL_H

#include <stdint.h>

#include <morvant/engine.h>

typedef struct EngineCall {
    const char *entry;
    int argc;
    uint64_t arg[6];
    MorvantEngineValue value;
    int frameCount;
    void *frames[16];
} EngineCall;

typedef EngineCall *(MORVANT_ENGINE_CALL *EngineLastCallFn)(void);

#endif
