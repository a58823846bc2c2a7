/* An engine whose VLC_Create answers through a library that only its run
 * path, relative to its own folder ($ORIGIN), finds. */
#define ENGINE_EXPORT __attribute__((visibility("default")))

int OriginDependencyAnswer(void);

ENGINE_EXPORT int VLC_Create(void) {
    return OriginDependencyAnswer();
}
