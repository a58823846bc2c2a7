/* The dependency of the origin engine, in a folder beside it. */
__attribute__((visibility("default"))) int OriginDependencyAnswer(void) {
    return 4242;
}
