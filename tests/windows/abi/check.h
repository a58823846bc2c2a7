/* The checks of the Windows test programs: a failed check prints one line,
 * "FAIL (context): what", and is counted. */
#ifndef MORVANT_ABI_CHECK_H
#define MORVANT_ABI_CHECK_H

/* Printed with each failure when not NULL. */
extern const char *checkContext;

void Check(int ok, const char *what, ...);
/* Prints "N checks, M failed" and returns the program's exit status. */
int CheckSummary(void);

#endif
