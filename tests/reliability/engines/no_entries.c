/* A library that loads but exports none of the engine's entry points. */
__attribute__((visibility("default"))) int not_an_engine_entry(int x) { return x + 1; }
