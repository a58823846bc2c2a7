/*
 * A recording engine for the bridge's tests: every entry point appends one
 * line "NAME arg arg ..." to a log and returns the result set for it (by
 * default a value of its own, distinct per entry point and per engine
 * variant). The test reads and steers it through the rec_ functions.
 *
 * The string-taking entry points log strings as hex bytes ("" when empty,
 * NULL for a null pointer) and vectors as "[slots]" followed by each slot:
 *   VLC_Init object count [n] slot...
 *   VLC_AddTarget object target [n] slot... a b c
 *   VLC_VariableSet object name value     (value: its 8 bytes in memory order,
 *                                          or *string when RecSetStringValues,
 *                                          then +bytes for any non-zero bytes
 *                                          beyond the address)
 *   VLC_VariableGet object name value     (the 8 bytes as they arrived)
 * With RecSetLengths a string is logged by its length and its last two bytes
 * instead ("#LENGTH:HEX"), for strings of gigabytes.
 * A vector carries no slot count, so the engine reads as many slots as the
 * count argument says (VLC_Init's count, VLC_AddTarget's first trailing int),
 * unless RecSetSlots says otherwise. Each such call also keeps its argument
 * pointers: RecReread() formats the same lines again from them, proving that
 * they are still valid after the bridge has returned. VLC_VariableGet writes
 * nothing into the value unless RecStoreOnGet asks it to.
 *
 * Variants, chosen at compile time:
 *   RECENGINE_RESULT_BASE   base of the default results (100 by default)
 *   RECENGINE_NO_PLAYLIST_INDEX  leaves out "VLC_PlaylistIndex"
 */
#include <stdio.h>
#include <string.h>

#include <morvant/engine.h>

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

static char recLogBuffer[REC_LOG_SIZE];
static size_t recLogLength;

static struct {
    char name[64];
    int value;
} recResults[REC_MAX_RESULTS];
static int recResultCount;

static void RecAppend(const char *text) {
    size_t n = strlen(text);
    if (recLogLength + n + 2 > REC_LOG_SIZE) return;
    memcpy(recLogBuffer + recLogLength, text, n);
    recLogLength += n;
    recLogBuffer[recLogLength++] = '\n';
    recLogBuffer[recLogLength] = '\0';
}

#define REC_MAX_KEPT 64
#define REC_MAX_SLOTS 64
#define REC_LINE_SIZE 8192

enum RecKind { REC_INIT, REC_ADD_TARGET, REC_VARIABLE_SET, REC_VARIABLE_GET };

/* The arguments of one string-taking call, as passed. */
struct RecCall {
    enum RecKind kind;
    int object;
    int count;
    const char *target;
    const char **options;
    int slots;
    int trailing[3];
    const char *name;
    MorvantEngineValue value; /* a copy: VLC_VariableGet's is the caller's */
    int stringValue;
};

static struct RecCall recKept[REC_MAX_KEPT];
static int recKeptCount;
static int recSlotsOverride = -1;
static int recStringValues;
static int recLengths;
static int recGetStores;
static int recGetValue;
static char recRereadBuffer[REC_LOG_SIZE];

/* Bounded appending to a line buffer. */
struct RecLine {
    char text[REC_LINE_SIZE];
    size_t length;
};

static void RecPut(struct RecLine *line, const char *text) {
    size_t n = strlen(text);
    if (line->length + n >= sizeof line->text) n = sizeof line->text - 1 - line->length;
    memcpy(line->text + line->length, text, n);
    line->length += n;
    line->text[line->length] = '\0';
}

static void RecPutInt(struct RecLine *line, int value) {
    char text[16];
    snprintf(text, sizeof text, " %d", value);
    RecPut(line, text);
}

static void RecPutHex(struct RecLine *line, const unsigned char *bytes, size_t from, size_t to) {
    char hex[3];
    for (size_t i = from; i < to; ++i) {
        snprintf(hex, sizeof hex, "%02X", bytes[i]);
        RecPut(line, hex);
    }
}

static void RecPutBytes(struct RecLine *line, const char *s) {
    char hex[3];
    if (s == NULL) {
        RecPut(line, "NULL");
        return;
    }
    if (recLengths) {
        char length[32];
        size_t n = strlen(s);
        snprintf(length, sizeof length, "#%zu:", n);
        RecPut(line, length);
        RecPutHex(line, (const unsigned char *)s, n < 2 ? 0 : n - 2, n);
        return;
    }
    if (*s == '\0') RecPut(line, "\"\"");
    /* A full line takes no more: a string of gigabytes is not read to its end. */
    for (; *s != '\0' && line->length + 1 < sizeof line->text; ++s) {
        snprintf(hex, sizeof hex, "%02X", (unsigned char)*s);
        RecPut(line, hex);
    }
}

static void RecPutString(struct RecLine *line, const char *s) {
    RecPut(line, " ");
    RecPutBytes(line, s);
}

static void RecPutVector(struct RecLine *line, const char **vector, int slots) {
    char text[24];
    if (vector == NULL) {
        RecPut(line, " NULL");
        return;
    }
    snprintf(text, sizeof text, " [%d]", slots);
    RecPut(line, text);
    for (int i = 0; i < slots; ++i) RecPutString(line, vector[i]);
}

static void RecPutValue(struct RecLine *line, const MorvantEngineValue *value, int asString) {
    const unsigned char *bytes = (const unsigned char *)value;
    if (asString) {
        RecPut(line, " *");
        RecPutBytes(line, value->stringValue);
        /* On 32-bit targets the address fills the first four bytes; the
         * other four are shown only when they are not all zero. */
        unsigned nonzero = 0;
        for (size_t i = sizeof value->stringValue; i < sizeof *value; ++i) nonzero |= bytes[i];
        if (nonzero) {
            RecPut(line, " +");
            RecPutHex(line, bytes, sizeof value->stringValue, sizeof *value);
        }
        return;
    }
    RecPut(line, " ");
    RecPutHex(line, bytes, 0, sizeof *value);
}

static void RecFormat(struct RecLine *line, const struct RecCall *c) {
    static const char *const names[] = {"VLC_Init", "VLC_AddTarget", "VLC_VariableSet",
                                        "VLC_VariableGet"};
    line->length = 0;
    line->text[0] = '\0';
    RecPut(line, names[c->kind]);
    RecPutInt(line, c->object);
    switch (c->kind) {
        case REC_INIT:
            RecPutInt(line, c->count);
            RecPutVector(line, c->options, c->slots);
            break;
        case REC_ADD_TARGET:
            RecPutString(line, c->target);
            RecPutVector(line, c->options, c->slots);
            for (int i = 0; i < 3; ++i) RecPutInt(line, c->trailing[i]);
            break;
        case REC_VARIABLE_SET:
        case REC_VARIABLE_GET:
            RecPutString(line, c->name);
            RecPutValue(line, &c->value, c->stringValue);
            break;
    }
}

static int RecSlots(int count) {
    int n = recSlotsOverride >= 0 ? recSlotsOverride : count;
    if (n < 0) n = 0;
    return n > REC_MAX_SLOTS ? REC_MAX_SLOTS : n;
}

/* Logs the call and keeps it for RecReread. */
static void RecRecord(const struct RecCall *c) {
    struct RecLine line;
    RecFormat(&line, c);
    RecAppend(line.text);
    if (recKeptCount < REC_MAX_KEPT) recKept[recKeptCount++] = *c;
}

static int RecResult(const char *name, int fallback) {
    for (int i = 0; i < recResultCount; ++i) {
        if (strcmp(recResults[i].name, name) == 0) return recResults[i].value;
    }
    return fallback;
}

REC_EXPORT const char *RecLog(void) {
    return recLogBuffer;
}

REC_EXPORT void RecReset(void) {
    recLogLength = 0;
    recLogBuffer[0] = '\0';
    recResultCount = 0;
    recKeptCount = 0;
    recSlotsOverride = -1;
    recStringValues = 0;
    recLengths = 0;
    recGetStores = 0;
}

/* The lines of the calls kept since the last reset, formatted anew from the
 * pointers they were given. */
REC_EXPORT const char *RecReread(void) {
    size_t length = 0;
    recRereadBuffer[0] = '\0';
    for (int i = 0; i < recKeptCount; ++i) {
        struct RecLine line;
        RecFormat(&line, &recKept[i]);
        if (length + line.length + 2 > sizeof recRereadBuffer) break;
        memcpy(recRereadBuffer + length, line.text, line.length);
        length += line.length;
        recRereadBuffer[length++] = '\n';
        recRereadBuffer[length] = '\0';
    }
    return recRereadBuffer;
}

/* How many slots of each vector to read; negative: the count argument. */
REC_EXPORT void RecSetSlots(int slots) {
    recSlotsOverride = slots;
}

/* Whether strings are logged by their length and last two bytes. */
REC_EXPORT void RecSetLengths(int on) {
    recLengths = on;
}

/* Whether VLC_VariableSet reads its value as a string address. */
REC_EXPORT void RecSetStringValues(int on) {
    recStringValues = on;
}

/* Whether VLC_VariableGet stores value in the value's int, and which. */
REC_EXPORT void RecStoreOnGet(int store, int value) {
    recGetStores = store;
    recGetValue = value;
}

REC_EXPORT void RecSetResult(const char *name, int value) {
    for (int i = 0; i < recResultCount; ++i) {
        if (strcmp(recResults[i].name, name) == 0) {
            recResults[i].value = value;
            return;
        }
    }
    if (recResultCount == REC_MAX_RESULTS) return;
    snprintf(recResults[recResultCount].name, sizeof recResults[0].name, "%s", name);
    recResults[recResultCount++].value = value;
}

REC_EXPORT int VLC_Create(void) {
    RecAppend("VLC_Create");
    return RecResult("VLC_Create", RECENGINE_RESULT_BASE);
}

#define REC_OBJECT_ENTRY(Name, Offset)                             \
    REC_EXPORT int Name(int object) {                              \
        char line[96];                                             \
        snprintf(line, sizeof line, #Name " %d", object);          \
        RecAppend(line);                                           \
        return RecResult(#Name, RECENGINE_RESULT_BASE + (Offset)); \
    }

#define REC_OBJECT_VALUE_ENTRY(Name, Offset)                        \
    REC_EXPORT int Name(int object, int value) {                    \
        char line[96];                                              \
        snprintf(line, sizeof line, #Name " %d %d", object, value); \
        RecAppend(line);                                            \
        return RecResult(#Name, RECENGINE_RESULT_BASE + (Offset));  \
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

REC_EXPORT int VLC_Init(int object, int count, const char **options) {
    struct RecCall c = {REC_INIT,        object,    count, NULL, options,
                        RecSlots(count), {0, 0, 0}, NULL,  {0},  0};
    RecRecord(&c);
    return RecResult("VLC_Init", RECENGINE_RESULT_BASE + 18);
}

REC_EXPORT int VLC_AddTarget(int object, const char *target, const char **options, int a, int b,
                             int c3) {
    struct RecCall c = {REC_ADD_TARGET, object,     0,    target, options,
                        RecSlots(a),    {a, b, c3}, NULL, {0},    0};
    RecRecord(&c);
    return RecResult("VLC_AddTarget", RECENGINE_RESULT_BASE + 19);
}

REC_EXPORT int VLC_VariableSet(int object, const char *name, MorvantEngineValue value) {
    struct RecCall c = {REC_VARIABLE_SET, object, 0,     NULL,           NULL, 0,
                        {0, 0, 0},        name,   value, recStringValues};
    RecRecord(&c);
    return RecResult("VLC_VariableSet", RECENGINE_RESULT_BASE + 20);
}

REC_EXPORT int VLC_VariableGet(int object, const char *name, MorvantEngineValue *value) {
    struct RecCall c = {REC_VARIABLE_GET, object, 0, NULL, NULL, 0, {0, 0, 0}, name, *value, 0};
    RecRecord(&c);
    if (recGetStores) value->intValue = recGetValue;
    return RecResult("VLC_VariableGet", RECENGINE_RESULT_BASE + 21);
}
