/*
 * An engine whose library cannot be loaded: built either against a
 * dependency that is not on the loader's path (MISSING_DEPENDENCY), or with a
 * reference to a function that nothing defines, which loading with every
 * symbol resolved at once refuses.
 */
int MorvantTestMissingFunction(int);

__attribute__((visibility("default"))) int VLC_Create(void) {
    return MorvantTestMissingFunction(1);
}
