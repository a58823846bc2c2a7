/* The record that the smoke test's engine keeps of its last call, shared by
 * the engine DLL and the test program that reads it. */
#ifndef MORVANT_ABI_ENGINE_CALL_H
#define MORVANT_ABI_ENGINE_CALL_H

#include <stdint.h>

#include <morvant/engine.h>

typedef struct engine_call {
    const char *entry;
    int argc;
    uint32_t arg[6];
    morvant_engine_value value;
} engine_call;

typedef engine_call *(MORVANT_ENGINE_CALL *engine_last_call_fn)(void);

#endif
