// The sanitizer options of the test suite, compiled into the native test
// binaries of a sanitizer build so that they also run this way outside CTest.
// An option given in the environment still takes precedence.
extern "C" {

#if defined(__SANITIZE_ADDRESS__)
__attribute__((visibility("default"), used)) const char *__asan_default_options() {
    return MORVANT_ASAN_OPTIONS;
}
__attribute__((visibility("default"), used)) const char *__lsan_default_options() {
    return MORVANT_LSAN_OPTIONS;
}
__attribute__((visibility("default"), used)) const char *__ubsan_default_options() {
    return MORVANT_UBSAN_OPTIONS;
}
#endif

#if defined(__SANITIZE_THREAD__)
__attribute__((visibility("default"), used)) const char *__tsan_default_options() {
    return MORVANT_TSAN_OPTIONS;
}
#endif

}  // extern "C"
