/* The one entry point that the forwarding benchmark calls; it returns at once. */
#define BENCH_EXPORT __attribute__((visibility("default")))

BENCH_EXPORT int VLC_Play(int object) {
    return object;
}
