/* The soak run's engine: takes the strings and keeps none of them. */
#define SOAK_EXPORT __attribute__((visibility("default")))
typedef union {
    int intValue;
    const char *stringValue;
    long long pad;
} SoakValue;

SOAK_EXPORT int VLC_VariableSet(int object, const char *name, SoakValue value) {
    return object + (name != 0) + (value.intValue != 0);
}

SOAK_EXPORT int VLC_Init(int object, int count, const char **options) {
    return object + count + (options != 0);
}
