/* A library that loads but exports none of the engine's entry points. */
__attribute__((visibility("default"))) int NotAnEngineEntry(int x) {
    return x + 1;
}
