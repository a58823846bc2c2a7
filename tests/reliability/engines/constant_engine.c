/*
 * An engine whose VLC_Create answers ENGINE_ANSWER and VLC_VolumeSet the
 * value it gets, and keeps no state, so that any number of threads may call
 * it at once.
 */
__attribute__((visibility("default"))) int VLC_Create(void) {
    return ENGINE_ANSWER;
}

__attribute__((visibility("default"))) int VLC_VolumeSet(int object, int value) {
    (void)object;
    return value;
}
