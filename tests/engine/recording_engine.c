/*
 * A recording engine for the bridge's tests: every entry point appends one
 * line "NAME arg arg ..." to a log and returns the result set for it (by
 * default a value of its own, distinct per entry point and per engine
 * variant). The test reads and steers it through the rec_ functions.
 *
 * Variants, chosen at compile time:
 *   RECENGINE_RESULT_BASE   base of the default results (100 by default)
 *   RECENGINE_NO_PLAYLIST_INDEX  leaves out "VLC_PlaylistIndex"
 */
#include <stdio.h>
#include <string.h>

#include "morvant_engine.h"

#ifndef RECENGINE_RESULT_BASE
#define RECENGINE_RESULT_BASE 100
#endif

#if defined(_WIN32)
#define REC_EXPORT __declspec(dllexport)
#else
#define REC_EXPORT __attribute__((visibility("default")))
#endif

#define REC_LOG_SIZE 65536
#define REC_MAX_RESULTS 64

static char rec_log_buffer[REC_LOG_SIZE];
static size_t rec_log_length;

static struct {
    char name[64];
    int value;
} rec_results[REC_MAX_RESULTS];
static int rec_result_count;

static void rec_append(const char *text) {
    size_t n = strlen(text);
    if (rec_log_length + n + 2 > REC_LOG_SIZE) return;
    memcpy(rec_log_buffer + rec_log_length, text, n);
    rec_log_length += n;
    rec_log_buffer[rec_log_length++] = '\n';
    rec_log_buffer[rec_log_length] = '\0';
}

static int rec_result(const char *name, int fallback) {
    for (int i = 0; i < rec_result_count; ++i) {
        if (strcmp(rec_results[i].name, name) == 0) return rec_results[i].value;
    }
    return fallback;
}

REC_EXPORT const char *rec_log(void) { return rec_log_buffer; }

REC_EXPORT void rec_reset(void) {
    rec_log_length = 0;
    rec_log_buffer[0] = '\0';
    rec_result_count = 0;
}

REC_EXPORT void rec_set_result(const char *name, int value) {
    for (int i = 0; i < rec_result_count; ++i) {
        if (strcmp(rec_results[i].name, name) == 0) {
            rec_results[i].value = value;
            return;
        }
    }
    if (rec_result_count == REC_MAX_RESULTS) return;
    snprintf(rec_results[rec_result_count].name, sizeof rec_results[0].name, "%s", name);
    rec_results[rec_result_count++].value = value;
}

REC_EXPORT int VLC_Create(void) {
    rec_append("VLC_Create");
    return rec_result("VLC_Create", RECENGINE_RESULT_BASE);
}

#define REC_OBJECT_ENTRY(Name, Offset)                                   \
    REC_EXPORT int Name(int object) {                                    \
        char line[96];                                                   \
        snprintf(line, sizeof line, #Name " %d", object);                \
        rec_append(line);                                                \
        return rec_result(#Name, RECENGINE_RESULT_BASE + (Offset));      \
    }

#define REC_OBJECT_VALUE_ENTRY(Name, Offset)                             \
    REC_EXPORT int Name(int object, int value) {                         \
        char line[96];                                                   \
        snprintf(line, sizeof line, #Name " %d %d", object, value);      \
        rec_append(line);                                                \
        return rec_result(#Name, RECENGINE_RESULT_BASE + (Offset));      \
    }

REC_OBJECT_ENTRY(VLC_IsPlaying, 1)
REC_OBJECT_ENTRY(VLC_Play, 2)
REC_OBJECT_ENTRY(VLC_Stop, 3)
REC_OBJECT_ENTRY(VLC_Pause, 4)
REC_OBJECT_ENTRY(VLC_PlaylistClear, 5)
REC_OBJECT_ENTRY(VLC_PlaylistNext, 6)
REC_OBJECT_ENTRY(VLC_PlaylistPrev, 7)
REC_OBJECT_ENTRY(VLC_PlaylistNumberOfItems, 8)
#ifndef RECENGINE_NO_PLAYLIST_INDEX
REC_OBJECT_ENTRY(VLC_PlaylistIndex, 9)
#endif
REC_OBJECT_ENTRY(VLC_VolumeGet, 10)
REC_OBJECT_VALUE_ENTRY(VLC_VolumeSet, 11)
REC_OBJECT_ENTRY(VLC_VolumeMute, 12)
REC_OBJECT_VALUE_ENTRY(VLC_PositionSet, 13)
REC_OBJECT_ENTRY(VLC_TimeGet, 14)
REC_OBJECT_ENTRY(VLC_LengthGet, 15)
REC_OBJECT_ENTRY(VLC_CleanUp, 16)
REC_OBJECT_ENTRY(VLC_Destroy, 17)
