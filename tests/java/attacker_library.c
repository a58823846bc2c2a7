/* A library that another user puts where the loader might take it: when
   loaded, it says so on standard error, which the loader's tests read. */
#include <unistd.h>

__attribute__((constructor)) static void Announce(void) {
    static const char line[] = "THE ATTACKER'S LIBRARY RAN\n";
    if (write(2, line, sizeof line - 1) < 0) _exit(99);
}
