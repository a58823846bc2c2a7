/* An engine whose entry points are data exports in .bss, .data and .rdata,
 * beside one that is code: only the code may be called. */
#include <morvant/engine.h>

#define ENGINE_EXPORT __declspec(dllexport)

ENGINE_EXPORT int VLC_Stop[4];                               /* .bss */
ENGINE_EXPORT int VLC_Pause[4] = {1, 2, 3, 4};               /* .data */
ENGINE_EXPORT const int VLC_PlaylistClear[4] = {5, 6, 7, 8}; /* .rdata */

ENGINE_EXPORT int MORVANT_ENGINE_CALL VLC_Play(int object) {
    return object + 1;
}
