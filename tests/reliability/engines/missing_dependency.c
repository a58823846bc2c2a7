/* The dependency of the missing-dependency engine; kept off the loader's path. */
__attribute__((visibility("default"))) int MorvantTestMissingFunction(int x) {
    return x;
}
