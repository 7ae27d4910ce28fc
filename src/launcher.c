/* The "tovrin" command: sets how recognition's threads wait for each other,
 * then replaces itself with the program (libexec/tovrin beside it in the build
 * folder, ../libexec/tovrin once installed), with the same arguments and
 * process.
 *
 * Recognition runs on every core, and at each step its threads wait for the
 * slowest. The OpenMP runtime that whisper.cpp uses lets a waiting thread spin
 * on its core for milliseconds before it sleeps. On a busy machine, while one
 * thread waits for a core, the others burn theirs spinning, and a step of 5 ms
 * can take a second. Spinning about a tenth of a millisecond keeps the idle
 * machine's speed and gives the cores back when they are wanted. The runtime
 * reads this setting once, when it is loaded, and every Qt program loads it at
 * its start (Qt's hashing library needs it): so it is set here, before the
 * program starts. A setting of the user's own wins.
 *
 * The program's own path goes on as argv[0], so that the program can name the
 * command that starts it (the login item). Plain C: nothing to load. */
#include "ThreadWaitPolicy.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Beside the command in the build folder; once installed, the path from the
// installed command's folder to the installed program, worked out when the
// build was configured (the two folders need not share a parent).
static const char* const programs[] = {"/libexec/tovrin", "/" TOVRIN_PROGRAM_FROM_BINDIR};

int main(int argc, char* argv[])
{
    (void)argc;
    if (!getenv("OMP_WAIT_POLICY") && !getenv("GOMP_SPINCOUNT")) setenv("GOMP_SPINCOUNT", TOVRIN_GOMP_SPINCOUNT, 0);

    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        fprintf(stderr, "Tovrin: can't find where the program is installed: %s\n", strerror(errno));
        return 127;
    }
    self[length] = '\0';
    char folder[PATH_MAX];
    memcpy(folder, self, (size_t)length + 1);
    char* slash = strrchr(folder, '/');
    if (slash) *slash = '\0';

    argv[0] = self;
    for (size_t i = 0; i < sizeof programs / sizeof programs[0]; ++i) {
        char program[PATH_MAX];
        if (snprintf(program, sizeof program, "%s%s", folder, programs[i]) >= (int)sizeof program) continue;
        // One that is there but can't be run is no reason to look further:
        // say why it can't.
        if (access(program, F_OK) != 0) continue;
        execv(program, argv);
        fprintf(stderr, "Tovrin: can't run %s: %s\n", program, strerror(errno));
        return 126;
    }
    fprintf(stderr, "Tovrin: the program is missing beside %s\n", self);
    return 127;
}
