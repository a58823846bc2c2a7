/* The record that the smoke test's engine keeps of its last call, shared by
 * the engine DLL and the test program that reads it. */
#ifndef MORVANT_ABI_ENGINE_CALL_H
#define MORVANT_ABI_ENGINE_CALL_H

#include <stdint.h>

#include <morvant/engine.h>

typedef struct EngineCall {
    const char *entry;
    int argc;
    uint32_t arg[6];
    MorvantEngineValue value;
} EngineCall;

typedef EngineCall *(MORVANT_ENGINE_CALL *EngineLastCallFn)(void);

#endif
