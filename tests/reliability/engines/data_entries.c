/*
 * An engine whose entry points are data in each data section, beside one
 * that is code: only the code may be called.
 */
#define ENGINE_EXPORT __attribute__((visibility("default")))

ENGINE_EXPORT int VLC_Stop[4];                               /* .bss */
ENGINE_EXPORT int VLC_Pause[4] = {1, 2, 3, 4};               /* .data */
ENGINE_EXPORT const int VLC_PlaylistClear[4] = {5, 6, 7, 8}; /* .rodata */

ENGINE_EXPORT int VLC_Play(int object) {
    return object + 1;
}
