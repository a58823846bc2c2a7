/* The soak run's engine: takes the strings and keeps none of them. */
#define SOAK_EXPORT __attribute__((visibility("default")))
typedef union {
    int i_int;
    const char *psz_string;
    long long pad;
} soak_value;

SOAK_EXPORT int VLC_VariableSet(int object, const char *name, soak_value value) {
    return object + (name != 0) + (value.i_int != 0);
}

SOAK_EXPORT int VLC_Init(int object, int count, const char **options) {
    return object + count + (options != 0);
}
