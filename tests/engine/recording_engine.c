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
 *                                          or *string when rec_set_string_values)
 *   VLC_VariableGet object name value     (the 8 bytes as they arrived)
 * A vector carries no slot count, so the engine reads as many slots as the
 * count argument says (VLC_Init's count, VLC_AddTarget's first trailing int),
 * unless rec_set_slots says otherwise. Each such call also keeps its argument
 * pointers: rec_reread() formats the same lines again from them, proving that
 * they are still valid after the bridge has returned. VLC_VariableGet writes
 * nothing into the value unless rec_store_on_get asks it to.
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

#define REC_MAX_KEPT 64
#define REC_MAX_SLOTS 64
#define REC_LINE_SIZE 8192

enum rec_kind { REC_INIT, REC_ADD_TARGET, REC_VARIABLE_SET, REC_VARIABLE_GET };

/* The arguments of one string-taking call, as passed. */
struct rec_call {
    enum rec_kind kind;
    int object;
    int count;
    const char *target;
    const char **options;
    int slots;
    int trailing[3];
    const char *name;
    morvant_engine_value value; /* a copy: VLC_VariableGet's is the caller's */
    int string_value;
};

static struct rec_call rec_kept[REC_MAX_KEPT];
static int rec_kept_count;
static int rec_slots_override = -1;
static int rec_string_values;
static int rec_get_stores;
static int rec_get_value;
static char rec_reread_buffer[REC_LOG_SIZE];

/* Bounded appending to a line buffer. */
struct rec_line {
    char text[REC_LINE_SIZE];
    size_t length;
};

static void rec_put(struct rec_line *line, const char *text) {
    size_t n = strlen(text);
    if (line->length + n >= sizeof line->text) n = sizeof line->text - 1 - line->length;
    memcpy(line->text + line->length, text, n);
    line->length += n;
    line->text[line->length] = '\0';
}

static void rec_put_int(struct rec_line *line, int value) {
    char text[16];
    snprintf(text, sizeof text, " %d", value);
    rec_put(line, text);
}

static void rec_put_bytes(struct rec_line *line, const char *s) {
    char hex[3];
    if (s == NULL) {
        rec_put(line, "NULL");
        return;
    }
    if (*s == '\0') rec_put(line, "\"\"");
    for (; *s != '\0'; ++s) {
        snprintf(hex, sizeof hex, "%02X", (unsigned char)*s);
        rec_put(line, hex);
    }
}

static void rec_put_string(struct rec_line *line, const char *s) {
    rec_put(line, " ");
    rec_put_bytes(line, s);
}

static void rec_put_vector(struct rec_line *line, const char **vector, int slots) {
    char text[24];
    if (vector == NULL) {
        rec_put(line, " NULL");
        return;
    }
    snprintf(text, sizeof text, " [%d]", slots);
    rec_put(line, text);
    for (int i = 0; i < slots; ++i) rec_put_string(line, vector[i]);
}

static void rec_put_value(struct rec_line *line, const morvant_engine_value *value, int as_string) {
    if (as_string) {
        rec_put(line, " *");
        rec_put_bytes(line, value->psz_string);
        return;
    }
    const unsigned char *bytes = (const unsigned char *)value;
    char hex[3];
    rec_put(line, " ");
    for (size_t i = 0; i < sizeof *value; ++i) {
        snprintf(hex, sizeof hex, "%02X", bytes[i]);
        rec_put(line, hex);
    }
}

static void rec_format(struct rec_line *line, const struct rec_call *c) {
    static const char *const names[] = {"VLC_Init", "VLC_AddTarget", "VLC_VariableSet",
                                        "VLC_VariableGet"};
    line->length = 0;
    line->text[0] = '\0';
    rec_put(line, names[c->kind]);
    rec_put_int(line, c->object);
    switch (c->kind) {
    case REC_INIT:
        rec_put_int(line, c->count);
        rec_put_vector(line, c->options, c->slots);
        break;
    case REC_ADD_TARGET:
        rec_put_string(line, c->target);
        rec_put_vector(line, c->options, c->slots);
        for (int i = 0; i < 3; ++i) rec_put_int(line, c->trailing[i]);
        break;
    case REC_VARIABLE_SET:
    case REC_VARIABLE_GET:
        rec_put_string(line, c->name);
        rec_put_value(line, &c->value, c->string_value);
        break;
    }
}

static int rec_slots(int count) {
    int n = rec_slots_override >= 0 ? rec_slots_override : count;
    if (n < 0) n = 0;
    return n > REC_MAX_SLOTS ? REC_MAX_SLOTS : n;
}

/* Logs the call and keeps it for rec_reread. */
static void rec_record(const struct rec_call *c) {
    struct rec_line line;
    rec_format(&line, c);
    rec_append(line.text);
    if (rec_kept_count < REC_MAX_KEPT) rec_kept[rec_kept_count++] = *c;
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
    rec_kept_count = 0;
    rec_slots_override = -1;
    rec_string_values = 0;
    rec_get_stores = 0;
}

/* The lines of the calls kept since the last reset, formatted anew from the
 * pointers they were given. */
REC_EXPORT const char *rec_reread(void) {
    size_t length = 0;
    rec_reread_buffer[0] = '\0';
    for (int i = 0; i < rec_kept_count; ++i) {
        struct rec_line line;
        rec_format(&line, &rec_kept[i]);
        if (length + line.length + 2 > sizeof rec_reread_buffer) break;
        memcpy(rec_reread_buffer + length, line.text, line.length);
        length += line.length;
        rec_reread_buffer[length++] = '\n';
        rec_reread_buffer[length] = '\0';
    }
    return rec_reread_buffer;
}

/* How many slots of each vector to read; negative: the count argument. */
REC_EXPORT void rec_set_slots(int slots) { rec_slots_override = slots; }

/* Whether VLC_VariableSet reads its value as a string address. */
REC_EXPORT void rec_set_string_values(int on) { rec_string_values = on; }

/* Whether VLC_VariableGet stores value in the value's int, and which. */
REC_EXPORT void rec_store_on_get(int store, int value) {
    rec_get_stores = store;
    rec_get_value = value;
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

REC_EXPORT int VLC_Init(int object, int count, const char **options) {
    struct rec_call c = {REC_INIT, object, count, NULL, options, rec_slots(count), {0, 0, 0},
                         NULL, {0}, 0};
    rec_record(&c);
    return rec_result("VLC_Init", RECENGINE_RESULT_BASE + 18);
}

REC_EXPORT int VLC_AddTarget(int object, const char *target, const char **options, int a, int b,
                             int c3) {
    struct rec_call c = {REC_ADD_TARGET, object, 0, target, options, rec_slots(a), {a, b, c3},
                         NULL, {0}, 0};
    rec_record(&c);
    return rec_result("VLC_AddTarget", RECENGINE_RESULT_BASE + 19);
}

REC_EXPORT int VLC_VariableSet(int object, const char *name, morvant_engine_value value) {
    struct rec_call c = {REC_VARIABLE_SET, object, 0, NULL, NULL, 0, {0, 0, 0},
                         name, value, rec_string_values};
    rec_record(&c);
    return rec_result("VLC_VariableSet", RECENGINE_RESULT_BASE + 20);
}

REC_EXPORT int VLC_VariableGet(int object, const char *name, morvant_engine_value *value) {
    struct rec_call c = {REC_VARIABLE_GET, object, 0, NULL, NULL, 0, {0, 0, 0}, name, *value, 0};
    rec_record(&c);
    if (rec_get_stores) value->i_int = rec_get_value;
    return rec_result("VLC_VariableGet", RECENGINE_RESULT_BASE + 21);
}
