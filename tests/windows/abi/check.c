/* The checks of the Windows test programs (check.h). */
#include "check.h"

#include <stdarg.h>
#include <stdio.h>

/* Every Check adds to one pair of counters and prints only on failure; CheckSummary turns them
   into the exit status, 0 with no failure and 1 otherwise. */
const char *checkContext;
static int checks;
static int failures;

void Check(int ok, const char *what, ...) {
    va_list ap;
    ++checks;
    if (ok) return;
    ++failures;
    va_start(ap, what);
    if (checkContext != NULL)
        printf("FAIL (%s): ", checkContext);
    else
        printf("FAIL: ");
    vprintf(what, ap);
    printf("\n");
    va_end(ap);
}

int CheckSummary(void) {
    printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
