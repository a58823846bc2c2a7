/* The dependency of the missing-dependency engine; kept off the loader's path. */
__attribute__((visibility("default"))) int morvant_test_missing_function(int x) { return x; }
