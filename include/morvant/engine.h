/*
 * The engine library's entry points as libmorvant calls them.
 *
 * An engine library exports these C functions (cdecl on 32-bit Windows, the
 * one x64 convention on 64-bit Windows) under exactly these names; libmorvant
 * looks each one up by name on every call, so an engine may leave any of them
 * out (the Java side then gets -1). Every
 * argument named "object" is the engine object number that VLC_Create
 * returned, passed through unchanged.
 *
 * Strings and string vectors handed to the engine stay allocated for the life
 * of the process: the engine may keep the pointers. String vectors carry no
 * terminating NULL slot; a slot is NULL where the Java array held null or the
 * element could not be converted. A null Java target, name or value string
 * never reaches the engine: the Java caller gets a NullPointerException. The
 * count of VLC_Init and the option count of VLC_AddTarget never exceed the
 * vector's slots (the Java caller gets an IllegalArgumentException instead);
 * they may be smaller.
 */
#ifndef MORVANT_ENGINE_H
#define MORVANT_ENGINE_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define MORVANT_ENGINE_CALL __cdecl
#else
#define MORVANT_ENGINE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Engine value: 8 bytes, passed by value to VLC_VariableSet and by address to
 * VLC_VariableGet. An int sits in the first four bytes (intValue); when the
 * bridge stores an int it sets the other four bytes to zero. A string value is
 * the address of a platform string (stringValue): bytes 0 to 3 on 32-bit
 * targets, where the other four bytes are zero, and all eight bytes on 64-bit
 * ones. VLC_VariableGet receives a value
 * zeroed in all eight bytes and hands its first four bytes back to Java as an
 * int; its own result is not passed on.
 */
typedef union MorvantEngineValue {
    int32_t intValue;
    const char *stringValue;
    int64_t wideValue;
} MorvantEngineValue;

typedef char MorvantEngineValueIs8Bytes[sizeof(MorvantEngineValue) == 8 ? 1 : -1];

typedef int(MORVANT_ENGINE_CALL *MorvantEngineCreateFn)(void);
typedef int(MORVANT_ENGINE_CALL *MorvantEngineObjectFn)(int object);
typedef int(MORVANT_ENGINE_CALL *MorvantEngineObjectValueFn)(int object, int value);
typedef int(MORVANT_ENGINE_CALL *MorvantEngineInitFn)(int object, int count, const char **options);
typedef int(MORVANT_ENGINE_CALL *MorvantEngineAddTargetFn)(int object, const char *target,
                                                           const char **options, int optionCount,
                                                           int mode, int position);
typedef int(MORVANT_ENGINE_CALL *MorvantEngineVariableSetFn)(int object, const char *name,
                                                             MorvantEngineValue value);
typedef int(MORVANT_ENGINE_CALL *MorvantEngineVariableGetFn)(int object, const char *name,
                                                             MorvantEngineValue *value);

/*
 * Entry points, by the name under which libmorvant looks them up:
 *   VLC_Create(void)                              MorvantEngineCreateFn
 *   VLC_Init(object, count, options)              MorvantEngineInitFn
 *   VLC_AddTarget(object, target, options, a, b, c) MorvantEngineAddTargetFn
 *   VLC_VariableSet(object, name, value)          MorvantEngineVariableSetFn
 *   VLC_VariableGet(object, name, &value)         MorvantEngineVariableGetFn
 *   VLC_VolumeSet(object, volume)                 MorvantEngineObjectValueFn
 *   VLC_PositionSet(object, position_bits)        MorvantEngineObjectValueFn
 *   VLC_IsPlaying, VLC_Play, VLC_Stop, VLC_Pause, VLC_PlaylistClear,
 *   VLC_PlaylistNext, VLC_PlaylistPrev, VLC_PlaylistNumberOfItems,
 *   VLC_PlaylistIndex, VLC_VolumeGet, VLC_VolumeMute, VLC_TimeGet,
 *   VLC_LengthGet, VLC_CleanUp, VLC_Destroy (object)  MorvantEngineObjectFn
 * The three trailing ints of VLC_AddTarget are the Java caller's, unchanged
 * (by the legacy convention: option count, mode, position).
 */

#ifdef __cplusplus
}
#endif

#endif /* MORVANT_ENGINE_H */
