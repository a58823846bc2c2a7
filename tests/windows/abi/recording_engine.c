/* Engine library for the Windows ABI smoke test: cdecl entry points that
 * record their arguments, and one accessor to read the record. */
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include "engine_call.h"

/* Stands in for a real engine: each entry point widens its arguments to 64 bits, hands them to
   Record with its own name and returns a fixed number that the caller can compare. All of them
   write the one static record, which EngineLastCall exposes by address, so it describes only the
   latest call and must be read before the next one. */
#define ENGINE_EXPORT __declspec(dllexport)

static EngineCall last;

/* The record of the last call; the test clears it before each call. */
ENGINE_EXPORT EngineCall *MORVANT_ENGINE_CALL EngineLastCall(void) {
    return &last;
}

/* Clears the whole record first, so argument slots past argc read as zero and nothing survives
   from an earlier call. argc must not exceed the six slots of arg. The result is passed through so
   that an entry point can record and return in one statement. */
static int Record(const char *entry, int argc, const uint64_t *arg, int result) {
    memset(&last, 0, sizeof last);
    last.entry = entry;
    last.argc = argc;
    memcpy(last.arg, arg, sizeof(uint64_t) * (size_t)argc);
#if defined(_WIN64)
    /* Nothing is skipped, so the walk starts at the innermost frame; at most 16 addresses fit, and
       frameCount tells how many are valid. */
    last.frameCount =
        RtlCaptureStackBackTrace(0, sizeof last.frames / sizeof last.frames[0], last.frames, NULL);
#endif
    return result;
}

ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Create(void) {
    return Record("VLC_Create", 0, NULL, 7);
}

/* Each one-argument entry point answers 100 plus its number. */
#define OBJECT_ENTRY(name, n)                                \
    ENGINE_EXPORT int MORVANT_ENGINE_CALL name(int object) { \
        uint64_t a[1] = {(uint32_t)object};                  \
        return Record(#name, 1, a, 100 + (n));               \
    }
/* VLC_IsPlaying answers 101 and VLC_Destroy 115, so a call that reaches the wrong entry point
   shows in its result too. */
OBJECT_ENTRY(VLC_IsPlaying, 1)
OBJECT_ENTRY(VLC_Play, 2)
OBJECT_ENTRY(VLC_Stop, 3)
OBJECT_ENTRY(VLC_Pause, 4)
OBJECT_ENTRY(VLC_PlaylistClear, 5)
OBJECT_ENTRY(VLC_PlaylistNext, 6)
OBJECT_ENTRY(VLC_PlaylistPrev, 7)
OBJECT_ENTRY(VLC_PlaylistNumberOfItems, 8)
OBJECT_ENTRY(VLC_PlaylistIndex, 9)
OBJECT_ENTRY(VLC_VolumeGet, 10)
OBJECT_ENTRY(VLC_VolumeMute, 11)
OBJECT_ENTRY(VLC_TimeGet, 12)
OBJECT_ENTRY(VLC_LengthGet, 13)
OBJECT_ENTRY(VLC_CleanUp, 14)
OBJECT_ENTRY(VLC_Destroy, 15)

ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VolumeSet(int object, int value) {
    /* The cast to uint32_t stops sign extension: -1 is recorded as 0x00000000FFFFFFFF. */
    uint64_t a[2] = {(uint32_t)object, (uint32_t)value};
    return Record("VLC_VolumeSet", 2, a, 201);
}

ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_PositionSet(int object, int value) {
    uint64_t a[2] = {(uint32_t)object, (uint32_t)value};
    return Record("VLC_PositionSet", 2, a, 202);
}

ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Init(int object, int count, const char **options) {
    uint64_t a[3] = {(uint32_t)object, (uint32_t)count, (uintptr_t)options};
    return Record("VLC_Init", 3, a, 203);
}

ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_AddTarget(int object, const char *target,
                                                    const char **options, int optionCount, int mode,
                                                    int position) {
    uint64_t a[6] = {(uint32_t)object,      (uintptr_t)target, (uintptr_t)options,
                     (uint32_t)optionCount, (uint32_t)mode,    (uint32_t)position};
    return Record("VLC_AddTarget", 6, a, 204);
}

ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VariableSet(int object, const char *name,
                                                      MorvantEngineValue value) {
    uint64_t a[2] = {(uint32_t)object, (uintptr_t)name};
    Record("VLC_VariableSet", 2, a, 205);
    /* Stored after Record, whose memset would otherwise wipe it. */
    last.value = value;
    return 205;
}

ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_VariableGet(int object, const char *name,
                                                      MorvantEngineValue *value) {
    uint64_t a[3] = {(uint32_t)object, (uintptr_t)name, (uintptr_t)value};
    Record("VLC_VariableGet", 3, a, -5);
    /* Writing through the pointer shows that it arrived whole; the negative result shows whether
       the sign survives the way back. */
    value->intValue = 1234;
    return -5;
}
