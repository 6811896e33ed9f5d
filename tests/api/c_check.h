/* What the C test programs share: CHECK, which counts a failure and goes on,
 * and finish(), their ending. One program a file: the count is its own. */
#ifndef DRAVONIS_TESTS_API_C_CHECK_H
#define DRAVONIS_TESTS_API_C_CHECK_H

#include <stdio.h>
#include <stdlib.h>

static int failures;

#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond);                                         \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* Removes the work folder when nothing failed (kept for a look otherwise),
 * says how many checks failed, and gives the exit status. */
static int finish(const char *work)
{
    if (failures == 0) {
        char command[1200];
        snprintf(command, sizeof command, "rm -rf '%s'", work);
        if (system(command) != 0)
            fprintf(stderr, "could not remove %s\n", work);
    }
    printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}

#endif
