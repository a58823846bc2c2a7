/* The entry points that the forwarding benchmarks call; each returns at once. */
#define BENCH_EXPORT __attribute__((visibility("default")))

BENCH_EXPORT int VLC_Play(int object) {
    return object;
}

BENCH_EXPORT int VLC_VolumeSet(int object, int value) {
    return object + value;
}
